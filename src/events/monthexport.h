#pragma once

#include "eventrules.h"
#include "eventsettings.h"
#include "eventxml.h"
#include "monthpayments.h"
#include "signedxml.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class Database;
class QTemporaryDir;

// The four schemas, found by file name anywhere under one folder (the
// official packages as published: eSocial's evtRemun.xsd and evtPgtos.xsd,
// EFD-Reinf's R-4010-*.xsd and R-4099-*.xsd), each parsed once.
class EventSchemas
{
public:
    // Throws EventError naming the schema that is missing or unreadable.
    static EventSchemas load(const QString &folder);
    // The folder to load: `configured` (an option or the setting) when set,
    // else "esquemas" beside the program, else the copy installed with the
    // package (../share/zelvarin/esquemas from the program's folder).
    static QString locate(const QString &configured);
    // What keeps the schemas in `folder` from loading; empty when they load.
    static QString problem(const QString &folder);
    SchemaValidator remuneration;
    SchemaValidator payments;
    SchemaValidator rent;
    SchemaValidator closing;
    SchemaValidator rubric;
};

// Writes the month's events into a folder, all or nothing. Feed it every
// paying source and person of the month, ordered by the CNPJ's first eight
// digits, then the CPF, then the CNPJ (the store's order); finish() writes
// the closings and puts the folder in place. Each event is built, signed and
// validated against its schema before it is written; memory holds one person
// at a time.
class MonthExporter
{
public:
    struct Options
    {
        Options(int y = 0, int m = 0, const QString &output = {}, const QDateTime &at = {})
            : year(y), month(m), outputFolder(output), now(at)
        {
        }
        int year = 0;
        int month = 0;
        QString outputFolder;
        QDateTime now; // the moment in the event ids, and the certificate check
        // Reserves numbers for the event ids (the first of `count`), unique
        // across programs; unset: numbered from 1 in this export alone.
        std::function<qint64(int count)> reserveIds;
        // 11 % of the INSS ceiling of the month; zero: the law's.
        Money inssLimit;
        // The rubrics of the program's table registered before (S-1010):
        // an employer's S-1200 is preceded by the S-1010 of each one missing
        // or changed. Told what was written once the folder is in place.
        QList<RegisteredRubric> rubrics;
        std::function<void(const QList<RegisteredRubric> &written)> rubricsWritten;

        // The options of an export from `db`: its id sequence, the INSS
        // ceiling of its rule sets and its register of rubrics.
        static Options forDatabase(const Database &db, int year, int month, const QString &outputFolder,
                                   const QDateTime &now);
    };
    struct Result
    {
        QStringList files; // names inside the folder, in writing order
        int rubrics = 0;
        int remunerations = 0;
        int payments = 0;
        int rents = 0;
        int closings = 0;
        int events() const { return rubrics + remunerations + payments + rents + closings; }
    };

    // Throws EventError when the settings have problems or the folder
    // cannot take the events (it exists and holds files).
    MonthExporter(const EventSettings &settings, const XmlSigner &signer, const EventSchemas &schemas,
                  const Options &options);
    ~MonthExporter();

    // Throws EventError when an event does not validate (the event and the
    // schema's message named); a person who cannot be reported (no date of
    // birth, no valid CPF) is noted and refused by finish().
    void add(BeneficiaryMonth month);
    // Writes the closings and renames the temporary folder to the output
    // folder. Throws EventError listing every person refused; nothing is
    // left behind then. With no receipt at all nothing is written and the
    // result counts no event.
    Result finish();

private:
    void flushPerson();
    void registerRubrics(const QString &cnpj);
    void write(const QString &fileName, const QByteArray &xml, const SchemaValidator &schema, const char *idAttribute);
    QString nextId(const QString &inscription);

    const EventSettings &m_settings;
    const XmlSigner &m_signer;
    const EventSchemas &m_schemas;
    Options m_options;
    EventXml::Header m_header;
    std::unique_ptr<QTemporaryDir> m_temp;
    QList<BeneficiaryMonth> m_person; // one person's service receipts, by CNPJ of one inscription
    QString m_personKey;
    QStringList m_closingOrder;            // inscriptions with rent, first seen order
    QHash<QString, QString> m_closingCnpj; // inscription -> first CNPJ with rent
    QStringList m_refused;
    Result m_result;
    std::optional<EventRules> m_rules;
    QHash<QString, RegisteredRubric> m_registered; // by employer/table/code
    QList<RegisteredRubric> m_rubricsWritten;
    qint64 m_nextId = 0;  // the next number reserved for an id
    int m_idsLeft = 0;    // how many of the reserved numbers are left
    int m_issued = 0;     // ids given by this export: at most 99,999 share its moment
};
