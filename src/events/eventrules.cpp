#include "eventrules.h"

#include <QHash>
#include <QXmlStreamReader>

namespace {

// The texts of the elements an event holds, by local name (repeated names
// keep every text, in order), and the root's first child.
struct EventFields
{
    QString event;
    QHash<QString, QStringList> texts;
    QStringList all(const char *name) const { return texts.value(QString::fromLatin1(name)); }
    QString first(const char *name) const
    {
        const QStringList found = all(name);
        return found.isEmpty() ? QString() : found.constFirst();
    }
    bool has(const char *name) const { return texts.contains(QString::fromLatin1(name)); }
};

EventFields read(const QByteArray &xml, QString *error)
{
    EventFields out;
    QXmlStreamReader reader(xml);
    QStringList open;
    QString text;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (open.size() == 1 && out.event.isEmpty())
                out.event = reader.name().toString();
            open << reader.name().toString();
            out.texts[open.constLast()]; // groups count as present, with no text
            text.clear();
            break;
        case QXmlStreamReader::Characters:
            text += reader.text();
            break;
        case QXmlStreamReader::EndElement:
            if (!text.trimmed().isEmpty())
                out.texts[open.constLast()] << text.trimmed();
            text.clear();
            open.removeLast();
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        *error = reader.errorString();
    return out;
}

QString shown(Money m)
{
    return MoneyFormat::plain(m).replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace

EventRules::EventRules(const QString &inssRubric, Money inssLimit) : m_inssRubric(inssRubric), m_inssLimit(inssLimit) {}

QStringList EventRules::check(const QString &name, const QByteArray &xml)
{
    QString error;
    const EventFields f = read(xml, &error);
    if (!error.isEmpty())
        return {QStringLiteral("%1: XML mal formado (%2).").arg(name, error)};
    QStringList out;
    if (f.event == QLatin1String("evtRetPF")) {
        const bool cpf = f.has("cpfBenef");
        const bool nm = f.has("nmBenef");
        if (cpf && nm)
            out << QStringLiteral("%1: nmBenef só pode ser informado sem cpfBenef.").arg(name);
        if (!cpf && !nm)
            out << QStringLiteral("%1: sem cpfBenef, nmBenef é obrigatório.").arg(name);
    } else if (f.event == QLatin1String("evtFech")) {
        if (f.first("tpInsc") == QLatin1String("1") && (f.first("nmResp").isEmpty() || f.first("cpfResp").isEmpty()))
            out << QStringLiteral("%1: falta o responsável pelas informações (ideRespInf), exigido quando o "
                                  "contribuinte é um CNPJ.")
                       .arg(name);
    } else if (f.event == QLatin1String("evtRemun")) {
        const QString key = f.first("nrInsc") + QLatin1Char('/') + f.first("cpfTrab") + QLatin1Char('/') + f.first("perApur");
        if (m_remunerations.contains(key))
            out << QStringLiteral("%1: já há um S-1200 do empregador %2 para o CPF %3 em %4.")
                       .arg(name, f.first("nrInsc"), f.first("cpfTrab"), f.first("perApur"));
        m_remunerations.insert(key);
        const QStringList codes = f.all("codRubr");
        const QStringList values = f.all("vrRubr");
        Money inss;
        for (int i = 0; i < codes.size() && i < values.size(); ++i) {
            Money value;
            if (codes[i] == m_inssRubric && Money::parse(values[i], &value))
                inss += value;
        }
        if (m_inssLimit.cents() > 0 && inss > m_inssLimit)
            out << QStringLiteral("%1: o INSS descontado do CPF %2 pelo empregador %3 soma %4, acima de 11 % do teto "
                                  "(%5).")
                       .arg(name, f.first("cpfTrab"), f.first("nrInsc"), shown(inss), shown(m_inssLimit));
    }
    return out;
}
