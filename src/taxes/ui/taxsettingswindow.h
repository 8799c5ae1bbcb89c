#pragma once

#include "registries/ui/registrywindow.h"
#include "taxes/taxrules.h"

#include <QDate>
#include <QVector>

class QTableWidget;

// "Config. de Tributos": the tax rule sets, each in force from its "vigência
// desde" date. The list at the top holds every set with its main figures; the
// fields show and edit the chosen one. "Nova vigência" starts a set as a copy
// of the latest; a set that receipts already use is not changed.
class TaxSettingsWindow : public RegistryWindow
{
public:
    TaxSettingsWindow(const Database &db, Prompter &prompter, QWidget *parent = nullptr);

    // Asks for the date and starts editing the new set.
    void newRuleSet();

    QToolButton *newSetButton;
    // One row per set, oldest first: Vigência desde, the main figures, whether
    // receipts use it.
    QTableWidget *setList;
    QLineEdit *sinceEdit;
    QLineEdit *inssCeilingEdit;
    QLineEdit *dependantDeductionEdit;
    // "Regras em vigor"
    QLineEdit *inssMesEdit;
    QLineEdit *descSimpEdit;
    QLineEdit *redIsentoEdit;
    QLineEdit *redLimiteEdit;
    QLineEdit *redAEdit;
    QLineEdit *redBEdit;
    QLineEdit *redMaxEdit;
    QLineEdit *minIrrfEdit;
    QLineEdit *sestEdit;
    QLineEdit *senatEdit;
    QLineEdit *sestTetoEdit;

protected:
    QWidget *firstField() const override { return inssCeilingEdit; }
    bool validateRecord() override;
    bool mayEdit() override;
    void postRecord() override;
    // The set as typed: the date shown and the parameters in the fields.
    TaxRuleSet typedSet() const;
    void recordShown() override;

private:
    void fillSetList();
    void showSet(int row);

    QVector<QDate> m_setDates; // the list's rows
};
