#pragma once

#include <QHash>
#include <QList>
#include <QString>

// A rubric of the program's own table as an export registered it for one
// employer (S-1010), remembered so that the next export sends only what is
// new or changed.
struct RegisteredRubric
{
    QString inscription; // the employer's nrInsc
    QString table;       // ideTabRubr
    QString code;        // codRubr
    QString iniValid;    // AAAA-MM of the validity registered
    QString digest;      // of the data sent (dadosRubrica)
};

// What the events need beyond the receipts, as the office set it
// ("Ferramentas → eSocial e EFD-Reinf"). Every value has a default that gives
// valid events on a new database.
struct EventSettings
{
    // tpAmb of both systems.
    enum class Environment { Production = 1, RestrictedProduction = 2 };

    // What a rubric (or, for rent, a nature of income) stands for. The first
    // ones are receipt kinds; the others are parts and withholdings of any
    // receipt.
    struct Role
    {
        QString name;     // stored key, e.g. "SERVIÇOS"
        QString rubric;   // codRubr
        QString table;    // ideTabRubr
        QString category; // codCateg (eSocial Tabela 01), kinds only
        QString cbo;      // codCBO for a worker without S-2300, kinds only
        QString nature;   // natRend (EFD-Reinf Tabela 01), rent only
    };

    // What a rubric of the program's own table is, as its S-1010 registers
    // it: eSocial Tabela 03 (natRubr), the kind (tpRubr 1 earning, 2
    // discount) and the incidences for social security (codIncCP), income
    // tax (codIncIRRF, Tabela 21, as S-5002 totals it) and FGTS. Fixed by
    // the role: the office changes codes, never what a role stands for.
    struct RubricData
    {
        QString description; // dscRubr
        QString nature;      // natRubr
        QString kind;        // tpRubr
        QString cp;          // codIncCP
        QString irrf;        // codIncIRRF
        QString fgts;        // codIncFGTS
    };
    // Throws std::out_of_range for a role with no rubric (rent).
    static RubricData rubricData(const QString &roleName);

    // Stored names of the roles.
    static const QString Services;
    static const QString Trips;
    static const QString CargoTransport;
    static const QString PassengerTransport;
    static const QString Rent;
    static const QString InssOnly;
    static const QString IrOnly;
    static const QString Untaxed;
    static const QString InssWithheld;
    static const QString IrrfWithheld;
    static const QString SestWithheld;
    static const QString SenatWithheld;
    static const QString IssWithheld;

    // The program's own rubric table (ideTabRubr).
    static const QString DefaultTable;
    // Natureza jurídica 103-1, "Órgão Público do Poder Executivo Municipal".
    static const QString DefaultLegalNature;

    // The person answerable for what is declared (ideRespInf of R-4099).
    struct Responsible
    {
        QString name;  // up to 70 characters
        QString cpf;   // 11 digits
        QString phone; // digits with the area code, up to 13
        QString email; // up to 60 characters
    };

    Environment environment = Environment::RestrictedProduction;
    Responsible responsible;
    // This program closes the period of the retentions (R-4099). Off by
    // default: R-4099 closes the whole 4000 series of the contributor, the
    // R-4020s its accounting system sends included, so only the office that
    // sends last may close.
    bool closesPeriod = false;
    QHash<QString, QString> legalNatureByCnpj;  // natureza jurídica, 4 digits
    // The CNPJ a paying source is declared under, when not its own root: a
    // municipality that reports centrally declares a fund with a root of its
    // own as one of its establishments. Empty: declared under its own root.
    QHash<QString, QString> declarantByCnpj;
    QHash<QString, QString> sourceNameByCnpj;   // "Nome empresarial" (tbFontes), empty: the department's
    QHash<QString, QString> lotacaoByDepartment; // S-1020 code by department code
    QList<Role> roles;                           // defaults() fills every role
    QString schemaFolder;                        // the official XSDs, searched by file name

    static EventSettings defaults();
    static QList<Role> defaultRoles();

    const Role &role(const QString &name) const; // throws std::out_of_range for an unknown name
    // The CNPJ whose root declares `cnpj`: the one set, else `cnpj` itself.
    QString declarant(const QString &cnpj) const;
    // The natureza jurídica of the declarant of `cnpj`.
    QString legalNature(const QString &cnpj) const;
    QString lotacao(const QString &department) const; // the department's code until set

    // The number of inscription of the employer / contributor that declares
    // `cnpj`: its declarant's first 8 digits, or all 14 for the bodies of the
    // federal direct administration (naturezas 101-5, 104-0, 107-4, 116-3 and
    // 134-1).
    QString inscription(const QString &cnpj) const;
    // Public administration (naturezas 1xxx): R-4010 says so in natJur.
    bool isPublicBody(const QString &cnpj) const;

    // What is missing or malformed, one line each; empty when the events can
    // be written.
    QStringList problems() const;
};
