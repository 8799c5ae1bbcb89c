#pragma once

#include "searchlist.h"

// The four lists of the registers, by the names the windows know them by.
class SupplierSearchList : public SearchList
{
public:
    SupplierSearchList(const Database &db, Prompter &prompter, QWidget *parent = nullptr)
        : SearchList(db, prompter, SearchListSetup::suppliers(), parent)
    {
        setObjectName(QStringLiteral("supplierSearchList"));
    }
};

class DepartmentSearchList : public SearchList
{
public:
    DepartmentSearchList(const Database &db, Prompter &prompter, QWidget *parent = nullptr)
        : SearchList(db, prompter, SearchListSetup::departments(), parent)
    {
        setObjectName(QStringLiteral("departmentSearchList"));
    }
};

class ServiceSearchList : public SearchList
{
public:
    ServiceSearchList(const Database &db, Prompter &prompter, QWidget *parent = nullptr)
        : SearchList(db, prompter, SearchListSetup::services(), parent)
    {
        setObjectName(QStringLiteral("serviceSearchList"));
    }
};

class ClassificationSearchList : public SearchList
{
public:
    ClassificationSearchList(const Database &db, Prompter &prompter, QWidget *parent = nullptr)
        : SearchList(db, prompter, SearchListSetup::classifications(), parent)
    {
        setObjectName(QStringLiteral("classificationSearchList"));
    }
};
