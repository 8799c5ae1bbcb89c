#pragma once

#include <QDate>
#include <QWidget>

class QLineEdit;
class QToolButton;

// A typed date (dd/mm/aaaa) with a calendar button. Unlike QDateEdit it can
// hold an empty or invalid text, which callers check themselves.
class DateEdit : public QWidget
{
public:
    explicit DateEdit(QWidget *parent = nullptr);

    // The date typed, or a null date when the text is empty or not a date.
    QDate date() const;
    void setDate(const QDate &date);
    QString text() const;
    void setText(const QString &text);
    bool isEmpty() const;
    QLineEdit *lineEdit() const { return m_edit; }

    // The date in a text typed as dd/MM/yyyy; null when not a valid date.
    static QDate parse(const QString &text);

private:
    void showCalendar();
    QLineEdit *m_edit;
    QToolButton *m_button;
};
