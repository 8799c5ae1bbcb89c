#pragma once

#include "events/monthexport.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

class Database;

// The month's events written, signed, into a folder: what the window, the
// command line and the web program run.
namespace MonthEvents {

struct Request
{
    int year = 0;
    int month = 0;
    QString outputFolder;
    QString certificate; // the A1 (.pfx)
    QByteArray password;
    // The schemas' folder; empty: the one in the settings, or else where
    // the program finds its own (EventSchemas::locate).
    QString schemas;
    QDateTime now;
};

// Every paying source and person of the month, all or nothing. Throws
// EventError (settings, certificate, schemas, a person who cannot be
// reported, an event that does not validate); nothing is written then.
MonthExporter::Result write(const Database &db, const Request &request);

} // namespace MonthEvents
