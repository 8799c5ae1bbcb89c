#pragma once

#include "events/eventsettings.h"

#include <QDialog>

class Database;
class Prompter;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

// "eSocial e EFD-Reinf": the environment, the schema folder, who closes the
// period and the person responsible for what is declared, each paying
// source's natureza jurídica, each department's lotação and, for each
// receipt kind and withholding, its rubric (or nature of income).
class EventSettingsWindow : public QDialog
{
public:
    EventSettingsWindow(const Database &db, Prompter &prompter, QWidget *parent = nullptr);

    QComboBox *environmentBox;
    QLineEdit *schemaFolderEdit;
    QPushButton *schemaFolderButton;
    QCheckBox *closesBox;        // this program sends R-4099
    QLineEdit *responsibleNameEdit;
    QLineEdit *responsibleCpfEdit;
    QLineEdit *responsiblePhoneEdit;
    QLineEdit *responsibleEmailEdit;
    QTableWidget *sourcesTable;     // CNPJ, natureza jurídica
    QTableWidget *lotacoesTable;    // department, name, lotação
    QTableWidget *rolesTable;       // role, rubric, table, category, CBO, nature
    QPushButton *checkButton;
    QPushButton *saveButton;
    QPushButton *closeButton;

    // The settings as the window shows them.
    EventSettings settings() const;
    // Says what is missing; true when nothing is.
    bool check();
    // Checks and stores; true when stored.
    bool save();

private:
    void fill(const EventSettings &settings);

    const Database &m_db;
    Prompter &m_prompter;
};
