#pragma once

#include "registries/codelookup.h"
#include "registrywindow.h"

#include <functional>
#include <memory>

class DBComboBox;
class QPlainTextEdit;

// "Zelvarin - Cadastro de Serviços e Locações": which supplier serves which
// department, of which kind, under which classification and tax rates.
class ServiceWindow : public RegistryWindow
{
public:
    ServiceWindow(const Database &db, Prompter &prompter, QWidget *parent = nullptr);

    QLineEdit *classificationEdit;
    QLineEdit *classificationNameEdit;
    QLineEdit *supplierEdit;
    QLineEdit *supplierNameEdit;
    QLineEdit *departmentEdit;
    QLineEdit *departmentNameEdit;
    QLineEdit *sectorEdit;
    DBComboBox *typeBox;
    QPlainTextEdit *descriptionMemo;
    QLineEdit *inssRateEdit;
    QLineEdit *inssBaseEdit;
    QLineEdit *issRateEdit;
    QLineEdit *irBaseEdit;

protected:
    QWidget *firstField() const override { return classificationEdit; }
    bool validateRecord() override;
    void newRecordDefaults() override;
    void fieldLeft(QWidget *control) override;
    void recordShown() override;

private:
    // Pads the code typed in `codeControl`; a code that matches nothing opens
    // the register's list.
    void lookUp(QLineEdit *codeControl, const QString &field, const CodeLookup &lookup,
                const std::function<std::unique_ptr<SearchList>()> &makeList, QWidget *focusOnCancel);
    void showNames();
    // An operator's new service: its kind's percentages, shown.
    void kindsPercentages();
};
