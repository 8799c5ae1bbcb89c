/*
 * A composite date field: a masked line edit for dd/mm/yyyy and a tool button that opens a
 * calendar popup. The widget passes its focus to the edit and converts between text and QDate
 * through Dates. A text with no digits counts as empty.
 */
#include "dateedit.h"
#include "data/dates.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

DateEdit::DateEdit(QWidget *parent) : QWidget(parent)
{
    m_edit = new QLineEdit(this);
    // Digits only, in eight slots, with '_' shown in each slot not yet typed.
    m_edit->setInputMask(QStringLiteral("99/99/9999;_"));
    m_edit->setObjectName(QStringLiteral("edit"));
    m_button = new QToolButton(this);
    m_button->setText(QStringLiteral("…"));
    m_button->setToolTip(QStringLiteral("Calendário"));
    // The button takes no focus, so Tab goes from the edit straight on and a click leaves the
    // focus where it was.
    m_button->setFocusPolicy(Qt::NoFocus);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(m_edit);
    layout->addWidget(m_button);
    // The wrapper has a focus proxy, so moveFocusToNext() skips it and lands on the inner edit.
    setFocusProxy(m_edit);
    setFocusPolicy(Qt::StrongFocus);
    m_edit->setMinimumWidth(m_edit->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 12);
    connect(m_button, &QToolButton::clicked, this, &DateEdit::showCalendar);
}

QDate DateEdit::parse(const QString &text)
{
    return Dates::fromTyped(text);
}

QDate DateEdit::date() const
{
    return parse(m_edit->text());
}

void DateEdit::setDate(const QDate &date)
{
    m_edit->setText(Dates::typed(date));
}

QString DateEdit::text() const
{
    // A text holding only separators and blanks gives a null QString rather than the mask's
    // characters.
    return isEmpty() ? QString() : m_edit->text();
}

void DateEdit::setText(const QString &text)
{
    m_edit->setText(text);
}

bool DateEdit::isEmpty() const
{
    QString digits = m_edit->text();
    digits.remove(u'/');
    // With slashes removed and blanks trimmed, nothing left means no digit was typed.
    return digits.trimmed().isEmpty();
}

void DateEdit::showCalendar()
{
    // A Qt::Popup closes on a click outside it, and WA_DeleteOnClose then deletes it along with
    // its calendar.
    auto *popup = new QWidget(this, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    auto *calendar = new QCalendarWidget(popup);
    calendar->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    calendar->setGridVisible(true);
    // An empty or invalid text opens the calendar at its own default date.
    if (date().isValid())
        calendar->setSelectedDate(date());
    auto *layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(calendar);
    // activated and clicked both take the date, close the popup and give the focus back to the
    // edit.
    connect(calendar, &QCalendarWidget::activated, popup, [this, popup](const QDate &d) {
        setDate(d);
        popup->close();
        m_edit->setFocus();
    });
    connect(calendar, &QCalendarWidget::clicked, popup, [this, popup](const QDate &d) {
        setDate(d);
        popup->close();
        m_edit->setFocus();
    });
    // Shown just below the widget, aligned with its left edge.
    popup->move(mapToGlobal(QPoint(0, height())));
    popup->show();
    calendar->setFocus();
}
