#pragma once

#include "receiptlistwindow.h"

// "Reimpressão de Recibos": prints the listed receipts again.
class ReprintWindow : public ReceiptListWindow
{
public:
    ReprintWindow(const Database &db, Prompter &prompter, QWidget *parent = nullptr);
};

// "Manutenção de Recibos": deletes the selected receipt.
class ReceiptDeletionWindow : public ReceiptListWindow
{
public:
    ReceiptDeletionWindow(const Database &db, Prompter &prompter, QWidget *parent = nullptr);
    void runAction() override;
};

// "Geral de Serviços".
class ServicesReportWindow : public ReceiptListWindow
{
public:
    ServicesReportWindow(const Database &db, Prompter &prompter, QWidget *parent = nullptr);
};

// "Impostos por Fornecedor".
class SupplierTaxReportWindow : public ReceiptListWindow
{
public:
    SupplierTaxReportWindow(const Database &db, Prompter &prompter, QWidget *parent = nullptr);
};

// "Geral de impostos recolhidos".
class TaxesCollectedWindow : public ReceiptListWindow
{
public:
    TaxesCollectedWindow(const Database &db, Prompter &prompter, QWidget *parent = nullptr);
};
