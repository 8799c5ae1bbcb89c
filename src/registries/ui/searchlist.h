#pragma once

#include "data/ui/workingdialog.h"
#include "registries/searchlistsetup.h"

class Database;
class Prompter;
class QLabel;
class QPushButton;
class QStatusBar;
class QTableView;
class SearchListModel;

// A modal list of one register: find a row by typing, hand back its code.
// Use: construct, exec(), then code() (empty after Cancel or on no rows).
class SearchList : public WorkingDialog
{
public:
    SearchList(const Database &db, Prompter &prompter, SearchListSetup setup, QWidget *parent = nullptr);
    ~SearchList() override;

    // The chosen row's code after OK; empty otherwise.
    QString code() const;

    SearchListModel &qrPadrao() { return *m_model; }
    int currentRow() const;
    void setCurrentRow(int row);

    // A character typed anywhere in the list: a letter or digit opens the
    // search box with it and moves to the first row that matches.
    void typeToSearch(QChar key);
    void confirmChoice();
    void cancelChoice();

    QTableView *listGrid;
    QLabel *orderLabel;
    QPushButton *okButton;
    QPushButton *cancelButton;
    QStatusBar *statusLine;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void windowClosing() override;

private:
    Prompter &m_prompter;
    SearchListModel *m_model;
    bool m_confirmed = false;
};
