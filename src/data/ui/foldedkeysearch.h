#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class QComboBox;

// Typing in a closed list box chooses the first item whose shown text begins
// with what was typed, without regard to accents and case ("saude" chooses
// SAÚDE), as the collation compares names. Letters typed in quick succession
// make one search, as in the list boxes' own search; it looks in the column
// shown even while nothing is chosen.
class FoldedKeySearch : public QObject
{
public:
    // Watches `box`, and is owned by it.
    static FoldedKeySearch *install(QComboBox *box);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit FoldedKeySearch(QComboBox *box);

    QComboBox *m_box;
    QString m_typed;
    QElapsedTimer m_sinceLast;
};
