#pragma once

#include "data/query.h"

#include <QApplication>
#include <QSqlRecord>

#include <cmath>
#include <QCoreApplication>
#include <QTest>
#include <QWidget>

// Shows a window and makes it the active one, so that focus and keys work.
inline bool showActive(QWidget &w)
{
    w.show();
    QApplication::setActiveWindow(&w);
    return QTest::qWaitForWindowActive(&w);
}

// Lets the work a window queued (a field left) run.
inline void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A key as the user types it: to the focused control, or to the window.
inline void press(QWidget &w, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *target = QApplication::focusWidget();
    QTest::keyClick(target && target->window() == &w ? target : &w, key, modifiers);
    settle();
}

// Moves the focus as a click would, leaving the focused control.
inline void focusOn(QWidget *control)
{
    control->setFocus(Qt::MouseFocusReason);
    settle();
}

// The first row's fields joined by '|', numbers written as SQLite writes a
// REAL ("5000.0", "27.5") on either engine.
inline QString fields(const Database &db, const QString &sql)
{
    Query q(db, sql);
    q.exec();
    QStringList out;
    if (q.next()) {
        for (int i = 0; i < q.sqlQuery().record().count(); ++i) {
            const QVariant v = q.value(i);
            if (v.typeId() == QMetaType::Double)
                out << (v.toDouble() == std::floor(v.toDouble()) ? QString::number(v.toDouble(), 'f', 1)
                                                                 : QString::number(v.toDouble(), 'g', 15));
            else
                out << v.toString();
        }
    }
    return out.join(u'|');
}

inline QString scalar(const Database &db, const QString &sql)
{
    return Query(db, sql).scalar().toString();
}
