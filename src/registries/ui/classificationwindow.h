#pragma once

#include "registrywindow.h"

// "Zelvarin - Cad. de Classificação": the payment classifications. Its code
// is editable; new codes share the departments' counter.
class ClassificationWindow : public RegistryWindow
{
public:
    ClassificationWindow(const Database &db, Prompter &prompter, QWidget *parent = nullptr);

    QLineEdit *codeEdit;
    QLineEdit *descriptionEdit;

protected:
    QWidget *firstField() const override { return descriptionEdit; }
    bool validateRecord() override;
};
