#pragma once

#include "data/money.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

// Rules of the leiautes that the schemas cannot express, checked on each
// event before it is signed and written. One checker per export: a rule may
// span the events of the month.
//
// - R-4010: nmBenef only, and always, when cpfBenef is not given.
// - R-4099: ideRespInf when the contributor is a CNPJ (tpInsc 1).
// - S-1200: one per employer, CPF and period; the INSS discounted by one
//   employer (the rubric that carries it) never above 11 % of the ceiling.
class EventRules
{
public:
    // `inssRubric`: codRubr of the INSS discount; `inssLimit`: 11 % of the
    // ceiling of the period.
    EventRules(const QString &inssRubric, Money inssLimit);
    // The broken rules, one line each, in Portuguese; empty when the event
    // passes. `name` is the event's file name, for the messages.
    QStringList check(const QString &name, const QByteArray &xml);

private:
    QString m_inssRubric;
    Money m_inssLimit;
    QSet<QString> m_remunerations; // nrInsc/cpf/perApur of the S-1200s seen
};
