#include "web/registryapi.h"

#include "data/access.h"
#include "data/counters.h"
#include "data/database.h"
#include "data/inputerror.h"
#include "data/dberror.h"
#include "data/strcon.h"
#include "data/table.h"
#include "registries/codelookup.h"
#include "registries/entrymask.h"
#include "registries/fieldtext.h"
#include "registries/receiptkind.h"
#include "registries/recordchecks.h"
#include "registries/servicerules.h"
#include "registries/supplierstore.h"
#include "web/webreply.h"

#include <httplib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>
#include <utility>

namespace RegistryApi {

namespace {

// One field of a form, as the desktop window has it: the column, the label
// beside it, how it is typed and the message when it is left blank.
struct Field
{
    enum class Kind { Text, Masked, Date, Phone, Percent, Code, Choice, Memo };
    QString column;
    QString label;
    Kind kind = Kind::Text;
    QString mask;
    QString required;
    QStringList choices;
    bool upper = true;
};

Field field(const char *column, const char *label, Field::Kind kind = Field::Kind::Text, const char *mask = "",
            const char *required = "", const QStringList &choices = {}, bool upper = true)
{
    return {QLatin1String(column), QString::fromUtf8(label), kind, QLatin1String(mask), QString::fromUtf8(required),
            choices, upper};
}

struct Form
{
    QString table;
    QString codeField;
    QString counter;
    QList<Field> fields;
};

Form supplierForm()
{
    using K = Field::Kind;
    return {QStringLiteral("tbForn"),
            QStringLiteral("CODIGO"),
            QStringLiteral("Forn"),
            {field("NOME", "Nome", K::Text, "", "Informe o nome do Fornecedor"),
             field("CPF", "CPF", K::Masked, "999.999.999-99;0;_", "Informe o CPF do Fornecedor"),
             field("RG", "RG", K::Text, "", "Informe o RG do Fornecedor"),
             field("Data", "Cadastro", K::Date),
             field("ENDERECO", "Endereço", K::Text),
             field("BAIRRO", "Bairro", K::Text),
             field("CIDADE", "Cidade", K::Text),
             field("ESTADO", "UF", K::Text),
             field("CEP", "CEP", K::Masked, "99.999-999;0;_"),
             field("PIS", "NIS/PIS/PASEP", K::Masked, "9.999.999.999-9;1;_"),
             field("DEP", "Dependentes", K::Text),
             field("Nascimento", "Nascimento", K::Date),
             field("Cbo", "CBO", K::Masked, "9999-99;0;_"),
             field("FONE", "Fone", K::Phone),
             field("CEL", "Celular", K::Masked, "(99) 99999-9999;0;_"),
             field("OBS", "Obs", K::Text),
             field("PensaoValor", "Pensão alimentícia: valor", K::Percent),
             field("PensaoPerc", "Pensão alimentícia: percentual", K::Percent),
             field("PensaoCpf", "CPF do alimentando", K::Masked, "999.999.999-99;0;_")}};
}

Form serviceForm()
{
    using K = Field::Kind;
    const QStringList kinds{ReceiptKind::AluguelDeImoveis, ReceiptKind::Servicos, ReceiptKind::Transportes,
                            ReceiptKind::Viagens};
    return {QStringLiteral("tbServicos"),
            QStringLiteral("DOC"),
            QStringLiteral("Serv"),
            {field("Programa", "Programa", K::Code, "", "Informe o programa"),
             field("Fornecedor", "Fornecedor", K::Code, "", "Informe o fornecedor"),
             field("Secretaria", "Secretaria", K::Code, "", "Informe a Secretaria"),
             field("Setor", "Efetuado", K::Text),
             field("Tipo", "Tipo", K::Choice, "", "Informe o tipo", kinds),
             field("Historico", "Histórico", K::Memo, "", "", {}, false),
             field("Inss", "Inss", K::Percent, "", "Informe o percentual de INSS"),
             field("BaseInss", "Base INSS", K::Percent, "", "Informe a base do INSS"),
             field("Iss", "Iss", K::Percent, "", "Informe o percentual de ISS"),
             field("BaseIR", "Base IR", K::Percent, "", "Informe a base do IR")}};
}

bool isSuppliers(const Call &call)
{
    return call.req.matches[1] == "fornecedores";
}

const char *kindName(Field::Kind kind)
{
    switch (kind) {
    case Field::Kind::Text: return "texto";
    case Field::Kind::Masked: return "mascara";
    case Field::Kind::Date: return "data";
    case Field::Kind::Phone: return "telefone";
    case Field::Kind::Percent: return "percentual";
    case Field::Kind::Code: return "codigo";
    case Field::Kind::Choice: return "opcao";
    case Field::Kind::Memo: return "memo";
    }
    return "texto";
}

// The text a stored value shows in its field.
QString shown(const Field &f, const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (f.kind) {
    case Field::Kind::Masked:
        return EntryMask(f.mask).display(value.toString());
    case Field::Kind::Date:
        return FieldText::date(value);
    case Field::Kind::Phone:
        return FieldText::phone(value.toString());
    case Field::Kind::Percent:
        return FieldText::number(value.toDouble());
    default:
        return value.toString().trimmed();
    }
}

// The stored value of a typed text; throws DbError naming the text.
QVariant stored(const Field &f, const QString &typed)
{
    switch (f.kind) {
    case Field::Kind::Masked: {
        // Typed with or without the marks: the digits fill the mask.
        const EntryMask mask(f.mask);
        const QString value = mask.stored(mask.display(typed));
        return value.trimmed().isEmpty() ? QVariant() : QVariant(value);
    }
    case Field::Kind::Date:
        return FieldText::readDate(typed);
    case Field::Kind::Phone:
        return FieldText::readPhone(typed);
    case Field::Kind::Percent:
        return FieldText::readNumber(QString(typed).remove(u'%'));
    case Field::Kind::Code:
        return typed.trimmed().isEmpty() ? QVariant() : QVariant(StrCon::PadCode(typed.trimmed()));
    default:
        return FieldText::readText(f.upper ? typed.toUpper() : typed);
    }
}

struct Refusal
{
    int status = 422;
    QString message;
    QString field;
    bool warning = false; // confirmed, it is stored
};

// The window's checks, in its order, over the texts as typed.
std::optional<Refusal> check(const Database &db, bool suppliers, const Form &form, QHash<QString, QString> &typed,
                             const QString &code, bool confirmed)
{
    for (const Field &f : form.fields) {
        if (!f.required.isEmpty() && RecordChecks::isBlank(typed.value(f.column), f.kind == Field::Kind::Masked))
            return Refusal{422, f.required, f.column};
    }
    if (suppliers) {
        const RecordChecks::Dependants dependants = RecordChecks::dependants(typed.value(QStringLiteral("DEP")));
        if (dependants == RecordChecks::Dependants::NotWhole)
            return Refusal{422, QStringLiteral("Informe o número de dependentes do fornecedor"), QStringLiteral("DEP")};
        if (dependants == RecordChecks::Dependants::Negative)
            return Refusal{422, QStringLiteral("O número de dependentes não pode ser menor que zero!"),
                           QStringLiteral("DEP")};
        const QString cpf = typed.value(QStringLiteral("CPF"));
        if (const QString problem = RecordChecks::cpfProblem(QStringLiteral("CPF do fornecedor"), cpf, true);
            !problem.isEmpty())
            return Refusal{422, problem, QStringLiteral("CPF")};
        double amount = 0, percent = 0;
        FieldText::parseNumber(typed.value(QStringLiteral("PensaoValor")).trimmed(), &amount);
        FieldText::parseNumber(typed.value(QStringLiteral("PensaoPerc")).remove(u'%').trimmed(), &percent);
        if (const QString problem = RecordChecks::alimonyProblem(amount, percent, typed.value(QStringLiteral("PensaoCpf")));
            !problem.isEmpty())
            return Refusal{422, problem, QStringLiteral("PensaoValor")};
        // Allowed, but the month's taxes and the income statement sum both.
        // A new record has no code yet: every other supplier counts (an empty
        // code, not a null one, which would compare with none).
        const auto others = SupplierStore::withSameCpf(db, cpf, code.isEmpty() ? QStringLiteral("") : code);
        if (!others.isEmpty() && !confirmed)
            return Refusal{409, SupplierStore::sameCpfWarning(others, typed.value(QStringLiteral("DEP"))),
                           QStringLiteral("CPF"), true};
        return std::nullopt;
    }

    // A service: each code names a row of its register (the window opens the
    // search list on one that does not).
    const struct
    {
        const char *column;
        CodeLookup lookup;
        const char *what;
        bool feminine;
    } codes[] = {{"Programa", CodeLookup::classifications(), "Programa", false},
                 {"Fornecedor", CodeLookup::suppliers(), "Fornecedor", false},
                 {"Secretaria", CodeLookup::departments(), "Secretaria", true}};
    for (const auto &c : codes) {
        const QString column = QLatin1String(c.column);
        const QString padded = StrCon::PadCode(typed.value(column).trimmed());
        typed[column] = padded;
        if (!c.lookup.exists(db, padded))
            return Refusal{422,
                           QStringLiteral("%1 %2 não cadastrad%3").arg(QLatin1String(c.what), padded,
                                                                       c.feminine ? u"a" : u"o"),
                           column};
    }
    const QString kind = typed.value(QStringLiteral("Tipo")).trimmed().toUpper();
    for (const Field &f : form.fields) {
        if (f.kind == Field::Kind::Choice && f.column == u"Tipo" && !f.choices.contains(kind))
            return Refusal{422, QStringLiteral("Informe o tipo (%1)").arg(f.choices.join(QStringLiteral(", "))),
                           f.column};
    }
    typed[QStringLiteral("Tipo")] = kind;
    const struct
    {
        const char *column;
        const char *what;
    } percentages[] = {{"Inss", "INSS"}, {"BaseInss", "base do INSS"}, {"Iss", "ISS"}, {"BaseIR", "base do IR"}};
    for (const auto &p : percentages) {
        double value = 0;
        if (FieldText::parseNumber(typed.value(QLatin1String(p.column)).remove(u'%').trimmed(), &value)
            && !RecordChecks::isPercentage(value))
            return Refusal{422, QStringLiteral("O percentual de %1 deve estar entre 0 e 100").arg(QLatin1String(p.what)),
                           QLatin1String(p.column)};
    }
    if (double iss = 0; FieldText::parseNumber(typed.value(QStringLiteral("Iss")).remove(u'%').trimmed(), &iss))
        if (const QString problem = RecordChecks::issRateProblem(iss); !problem.isEmpty())
            return Refusal{422, problem, QStringLiteral("Iss")};
    return std::nullopt;
}

void refuse(Call &call, const Refusal &r)
{
    QJsonObject extra{{QStringLiteral("campo"), r.field}};
    if (r.warning)
        extra.insert(QStringLiteral("aviso"), true);
    WebReply::error(call.res, r.status, r.message, extra);
}

} // namespace

void form(Call &call)
{
    const bool suppliers = isSuppliers(call);
    const Form f = suppliers ? supplierForm() : serviceForm();
    QJsonArray fields;
    for (const Field &field : f.fields) {
        QJsonObject o{{QStringLiteral("campo"), field.column},
                      {QStringLiteral("rotulo"), field.label},
                      {QStringLiteral("tipo"), QLatin1String(kindName(field.kind))},
                      {QStringLiteral("obrigatorio"), !field.required.isEmpty()}};
        if (!field.mask.isEmpty())
            o.insert(QStringLiteral("mascara"), field.mask.section(u';', 0, 0));
        if (!field.choices.isEmpty())
            o.insert(QStringLiteral("opcoes"), QJsonArray::fromStringList(field.choices));
        fields << o;
    }
    QJsonObject novo;
    if (!suppliers)
        novo.insert(QStringLiteral("Setor"), QStringLiteral("NO SETOR DE "));
    WebReply::json(call.res, 200,
                   QJsonObject{{QStringLiteral("campos"), fields},
                               {QStringLiteral("codigo"), f.codeField},
                               {QStringLiteral("novo"), novo},
                               {QStringLiteral("percentuais"),
                                Access::allows(call.session.role, Access::Action::ChangeTaxPercentages)}});
}

void record(Call &call)
{
    const Form f = isSuppliers(call) ? supplierForm() : serviceForm();
    const QString code = StrCon::PadCode(QString::fromStdString(call.req.matches[2]));
    Table table(call.db, f.table);
    table.open();
    if (!table.locate(f.codeField, code)) {
        WebReply::error(call.res, 404, QStringLiteral("Código %1 não cadastrado.").arg(code));
        return;
    }
    QJsonObject values{{f.codeField, code}};
    for (const Field &field : f.fields)
        values.insert(field.column, shown(field, table.value(field.column)));
    WebReply::json(call.res, 200, values);
}

void save(Call &call)
{
    const bool suppliers = isSuppliers(call);
    const Form f = suppliers ? supplierForm() : serviceForm();
    const bool changing = call.req.matches.size() > 2 && call.req.matches[2].matched;
    const QString code = changing ? StrCon::PadCode(QString::fromStdString(call.req.matches[2])) : QString();
    const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(call.req.body)).object();
    const QJsonObject sent = body.value(QStringLiteral("campos")).toObject();
    const bool confirmed = body.value(QStringLiteral("confirmado")).toBool();

    Table table(call.db, f.table);
    table.open();
    if (changing && !table.locate(f.codeField, code)) {
        WebReply::error(call.res, 404, QStringLiteral("Código %1 não cadastrado.").arg(code));
        return;
    }
    // What the window would show: the stored record, with what was typed over it.
    QHash<QString, QString> typed;
    for (const Field &field : f.fields) {
        typed.insert(field.column, changing ? shown(field, table.value(field.column)) : QString());
        if (sent.contains(field.column))
            typed[field.column] = sent.value(field.column).toVariant().toString();
    }
    // A new transport service starts from the law's bases (cargo), as the
    // window fills them when its kind is chosen.
    if (!suppliers && !changing
        && typed.value(QStringLiteral("Tipo")).trimmed().toUpper() == ReceiptKind::Transportes) {
        for (const auto &[column, base] : {std::pair{"BaseInss", ServiceRules::TransportInssBase},
                                           std::pair{"BaseIR", ServiceRules::TransportIrBase}}) {
            QString &value = typed[QLatin1String(column)];
            if (value.trimmed().isEmpty())
                value = FieldText::number(base);
        }
    }
    // Percentages are an administrator's: an operator's new service takes its
    // kind's where the form left them blank (the store refuses any other, and
    // any change of a stored one, in its transaction).
    if (!suppliers && !changing && !Access::allows(call.session.role, Access::Action::ChangeTaxPercentages)) {
        const Access::ServicePercentages defaults = Access::newServicePercentages(typed.value(QStringLiteral("Tipo")));
        const std::pair<const char *, double> percentages[] = {
            {"Inss", defaults.inss}, {"BaseInss", defaults.baseInss}, {"Iss", defaults.iss}, {"BaseIR", defaults.baseIr}};
        for (const auto &[column, value] : percentages) {
            QString &text = typed[QLatin1String(column)];
            if (text.trimmed().isEmpty())
                text = FieldText::number(value);
        }
    }
    if (const auto refusal = check(call.db, suppliers, f, typed, code, confirmed)) {
        refuse(call, *refusal);
        return;
    }
    if (changing)
        table.edit();
    else
        table.append();
    for (const Field &field : f.fields) {
        // A field left as it was shown keeps its stored value as it is (a
        // percentage shown rounded is not changed by being sent back).
        if (changing && typed.value(field.column) == shown(field, table.value(field.column)))
            continue;
        try {
            table.setValue(field.column, stored(field, typed.value(field.column)));
        } catch (const DbError &e) {
            table.cancel();
            refuse(call, {422, e.message(), field.column});
            return;
        }
    }
    try {
        if (!changing)
            table.setValue(f.codeField, nextCode(call.db, f.counter));
        table.post();
    } catch (const AccessRefused &e) {
        table.cancel();
        refuse(call, {403, e.message(), {}});
        return;
    } catch (const InputError &e) {
        table.cancel();
        refuse(call, {422, e.message(), {}});
        return;
    } catch (const DbError &e) {
        table.cancel();
        // The table layer's own refusals: a right the user lacks, a value it
        // does not take.
        const bool notAllowed = e.kind() == DbError::Kind::Refused;
        if (e.kind() == DbError::Kind::Busy || (!notAllowed && !e.details().isEmpty()))
            throw;
        refuse(call, {422, e.message(), {}});
        return;
    }
    WebReply::json(call.res, changing ? 200 : 201,
                   QJsonObject{{QStringLiteral("codigo"), table.text(f.codeField).trimmed()}});
}

} // namespace RegistryApi
