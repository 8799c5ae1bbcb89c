#pragma once

#include "eventsettings.h"
#include "monthpayments.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// The unsigned XML of the month's events (eSocial leiaute S-1.3, EFD-Reinf
// 2.1.2). Amounts are the receipts' own, written as the leiautes want them.
namespace EventXml {

inline const char *const RemunerationNamespace = "http://www.esocial.gov.br/schema/evt/evtRemun/v_S_01_03_00";
inline const char *const PaymentsNamespace = "http://www.esocial.gov.br/schema/evt/evtPgtos/v_S_01_03_00";
inline const char *const RubricNamespace = "http://www.esocial.gov.br/schema/evt/evtTabRubrica/v_S_01_03_00";
inline const char *const RentNamespace = "http://www.reinf.esocial.gov.br/schemas/evt4010PagtoBeneficiarioPF/v2_01_02";
inline const char *const ClosingNamespace = "http://www.reinf.esocial.gov.br/schemas/evt4099FechamentoDirf/v2_01_02";

// What every event of one export shares.
struct Header
{
    int year = 0;
    int month = 0;
    EventSettings::Environment environment = EventSettings::Environment::RestrictedProduction;
    QString processVersion; // verProc
    QString perApur() const; // "2026-03"
};

// "ID" + 1 (CNPJ) + the inscription padded with zeros to 14 + the moment
// (AAAAMMDDHHMMSS) + a sequence of 5 digits: the event id of both manuals.
QString eventId(const QString &inscription, const QDateTime &at, int sequence);

// S-1200: one person's remuneration from one employer (all the CNPJs of one
// inscription), one demonstrative (dmDev) per receipt. `months` hold the
// person's service, trip and transport receipts, by CNPJ.
QByteArray remuneration(const Header &header, const EventSettings &settings, const QString &id,
                        const QList<BeneficiaryMonth> &months);
// S-1210: the payments of those demonstratives, one infoPgto per receipt
// with its date and net amount.
QByteArray payments(const Header &header, const EventSettings &settings, const QString &id,
                    const QList<BeneficiaryMonth> &months);
// S-1010: one rubric of the program's own table registered for the employer
// of `cnpj` (inclusao) from `iniValid` (AAAA-MM), or its data changed
// (alteracao of the validity that starts then).
enum class TableOperation { Include, Change };
QByteArray rubric(const Header &header, const EventSettings &settings, const QString &id, const QString &cnpj,
                  const EventSettings::Role &role, const QString &iniValid, TableOperation operation);

// R-4010: one person's rent from one establishment (CNPJ), one infoPgto per
// receipt.
QByteArray rentPayments(const Header &header, const EventSettings &settings, const QString &id,
                        const BeneficiaryMonth &month);
// R-4099: closes the period of the retentions of one contributor.
QByteArray closing(const Header &header, const EventSettings &settings, const QString &id, const QString &cnpj);

// The deduction a rent's IRRF took off the month's base, as R-4010's detDed
// tells it: indTpDeducao 7 (dependants) or 8 (the simplified monthly
// discount, used when larger). None when neither applies.
struct RentDeduction
{
    QString kind; // indTpDeducao
    Money amount;
};
RentDeduction rentDeduction(const PaidReceipt &receipt);

// "1234.56" (eSocial) and "1234,56" (EFD-Reinf).
QString esocialAmount(Money amount);
QString reinfAmount(Money amount);

} // namespace EventXml
