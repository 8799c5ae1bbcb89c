#pragma once

#include "layout/printout.h"
#include "layout/ui/layoutrunner.h"

#include <QDialog>

#include <functional>

class Database;
class Prompter;
class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

// "A imprimir": the receipts of one kind waiting to be printed, those the
// clerk issued (or every clerk's), printed from here and marked printed only
// when the printer accepted them or their PDF was written.
class WaitingReceiptsDialog : public QDialog
{
public:
    WaitingReceiptsDialog(const Database &db, Prompter &prompter, const QString &kind, QWidget *parent = nullptr);

    // Seam: the print run (how the output went, after showing any failure).
    std::function<LayoutRunner::Outcome(const Printout &)> print;

    void reload();
    // Prints the selected receipts, or every one listed when none is.
    void printChosen();
    QStringList listedCodes() const;

    QTableWidget *list;
    QCheckBox *everyClerkBox;
    QPushButton *printButton;
    QPushButton *closeButton;
    QLabel *statusLabel;

private:
    const Database &m_db;
    Prompter &m_prompter;
    QString m_kind;
};
