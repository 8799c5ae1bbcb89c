#pragma once

#include "searchlist.h"

// The four lists of the registers, by the names the windows know them by.
class TfrmPForn : public SearchList
{
public:
    TfrmPForn(const Database &db, Prompter &prompter, QWidget *parent = nullptr)
        : SearchList(db, prompter, SearchListSetup::suppliers(), parent)
    {
        setObjectName(QStringLiteral("frmPForn"));
    }
};

class TfrmPSec : public SearchList
{
public:
    TfrmPSec(const Database &db, Prompter &prompter, QWidget *parent = nullptr)
        : SearchList(db, prompter, SearchListSetup::departments(), parent)
    {
        setObjectName(QStringLiteral("frmPSec"));
    }
};

class TfrmPServ : public SearchList
{
public:
    TfrmPServ(const Database &db, Prompter &prompter, QWidget *parent = nullptr)
        : SearchList(db, prompter, SearchListSetup::services(), parent)
    {
        setObjectName(QStringLiteral("frmPServ"));
    }
};

class TfrmPProg : public SearchList
{
public:
    TfrmPProg(const Database &db, Prompter &prompter, QWidget *parent = nullptr)
        : SearchList(db, prompter, SearchListSetup::classifications(), parent)
    {
        setObjectName(QStringLiteral("frmPProg"));
    }
};
