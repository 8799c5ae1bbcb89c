#pragma once

#include "receiptlistwindow.h"

// "Reimpressão de Recibos": prints the listed receipts again.
class TfrmReimpressao : public ReceiptListWindow
{
public:
    TfrmReimpressao(const Database &db, Prompter &prompter, QWidget *parent = nullptr);
};

// "Manutenção de Recibos": deletes the selected receipt.
class TfrmMatRecibos : public ReceiptListWindow
{
public:
    TfrmMatRecibos(const Database &db, Prompter &prompter, QWidget *parent = nullptr);
    void SpeedButton3Click() override;
};

// "Geral de Serviços".
class TfrmRelRecibos : public ReceiptListWindow
{
public:
    TfrmRelRecibos(const Database &db, Prompter &prompter, QWidget *parent = nullptr);
};

// "Impostos por Fornecedor".
class TfrmRelImpostos : public ReceiptListWindow
{
public:
    TfrmRelImpostos(const Database &db, Prompter &prompter, QWidget *parent = nullptr);
};

// "Geral de impostos recolhidos".
class TfrmRelImpostosRec : public ReceiptListWindow
{
public:
    TfrmRelImpostosRec(const Database &db, Prompter &prompter, QWidget *parent = nullptr);
};
