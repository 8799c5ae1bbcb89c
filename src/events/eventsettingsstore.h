#pragma once

#include "eventsettings.h"

#include <QList>
#include <QPair>
#include <QString>

class Database;

// tbEventos: the settings of the month's events. A row that is missing is
// the default.
namespace EventSettingsStore {
EventSettings load(const Database &db);
// Replaces every stored setting in one transaction; a value equal to its
// default is stored all the same, so a later change of default leaves it.
void save(const Database &db, const EventSettings &settings);

// Reserves `count` numbers for event ids, unique across every program on the
// database; returns the first. Throws DbError.
qint64 reserveEventIds(const Database &db, int count);

// The rubrics of the program's table registered so far (S-1010), and the
// ones an export has just written (each replaces the one with its employer,
// table and code).
QList<RegisteredRubric> registeredRubrics(const Database &db);
void recordRubrics(const Database &db, const QList<RegisteredRubric> &rubrics);

// The departments (code, name, CNPJ in digits) and the distinct CNPJs they
// pay from, for the settings window.
struct Department
{
    QString code;
    QString name;
    QString cnpj;
};
QList<Department> departments(const Database &db);
QStringList cnpjs(const Database &db);
}
