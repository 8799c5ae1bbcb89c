#pragma once

#include "data/table.h"
#include "data/ui/databinder.h"
#include "data/ui/workingdialog.h"

#include <QDate>
#include <QHash>

#include <functional>

class DBNavigator;
class Database;
class Prompter;
class QComboBox;
class QLabel;
class QLineEdit;
class QStatusBar;
class QToolButton;

// "Tabelas de IR": the IRRF brackets of one rule set, chosen by its "vigência
// desde" date (the latest at first). A set that receipts already use is only
// shown. Its own button handling: the rate and the bounds are locked after the
// first Store or Cancel and unlocked by New and Edit; the code and the
// deduction stay open.
class IncomeTaxBracketsWindow : public WorkingDialog
{
public:
    IncomeTaxBracketsWindow(const Database &db, Prompter &prompter, QWidget *parent = nullptr);
    ~IncomeTaxBracketsWindow() override;

    Table &brackets() { return m_brackets; }

    void newRecord();
    void editRecord();
    void saveRecord();
    void cancelEdit();
    void deleteRecord();
    void closeWindow();

    QToolButton *newButton;
    QToolButton *editButton;
    QToolButton *deleteButton;
    QToolButton *saveButton;
    QToolButton *cancelButton;
    QToolButton *closeButton;
    DBNavigator *navigator;
    QComboBox *setChooser; // the sets' dates, oldest first
    QLabel *setStateLabel; // says when the chosen set is only shown
    QLineEdit *codeEdit;
    QLineEdit *rateEdit;
    QLineEdit *floorEdit;
    QLineEdit *ceilingEdit;
    QLineEdit *deductionEdit;
    QStatusBar *hintBar;
    QLabel *hintPanel() const { return m_hint; }
    // Why the last operation failed; empty after one that succeeded.
    QLabel *messagePanel() const { return m_message; }
    // The date of the set shown; null when there is none.
    QDate chosenSet() const;
    void chooseSet(QDate since);

protected:
    bool canClose() override;
    void windowClosing() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void disableButtons();
    void browseButtons();
    void lockFields();
    void unlockFields();
    void showBracket();
    void startEditing(bool moveFocus);
    void typedWhileBrowsing();
    void leaveField(QLineEdit *control);
    void setChosen();
    // False, telling why, when the chosen set is used by receipts (or missing).
    bool mayChange();
    // Runs an operation; a failure ends it where it was and is told in the
    // status bar.
    void attempt(const QString &what, const std::function<void()> &operation);

    const Database &m_db;
    Prompter &m_prompter;
    Table m_brackets;
    DataBinder m_binder;
    QLabel *m_hint;
    QLabel *m_message;
    QHash<QWidget *, QString> m_hints;
    bool m_leaving = false;
    bool m_saveAsked = false; // closing asked "Salvar as alterações?"
};
