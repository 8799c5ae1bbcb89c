#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// What tells one search list from another: its query, columns, prompt,
// search fields and the code it hands back.
struct SearchListSetup
{
    struct Column
    {
        QString field;       // name in the select list
        QString title;
        QString mask{};      // entry mask the value is shown through, if any
        bool centredTitle = false;
    };

    QString title;
    QString prompt;          // of the typed-search box
    QString select;          // select list
    QString from;            // FROM clause (quoted file names allowed)
    QString orderBy;         // one expression
    QString tiebreak;        // unique expression that orders equal keys
    QVector<Column> columns;
    QStringList searchFields; // expressions, tried in order
    QString codeField;       // name in the select list
    bool mnemonics = false;  // "&OK" / "&Cancelar", typed o and c press them
    // Read the order of the rows once at opening: for a list over a join,
    // where reaching a row far down by OFFSET would walk the join up to it.
    bool orderAtOpen = false;

    static SearchListSetup suppliers();       // SupplierSearchList
    static SearchListSetup departments();     // DepartmentSearchList
    static SearchListSetup services();        // ServiceSearchList
    static SearchListSetup classifications(); // ClassificationSearchList
};
