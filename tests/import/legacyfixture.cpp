#include "legacyfixture.h"

namespace LegacyFixture {

using ParadoxWriter::Field;
using ParadoxWriter::Table;
using T = ParadoxWriter::Type;

QString longServiceText()
{
    return QStringLiteral("PRESTAÇÃO DE SERVIÇOS DE LIMPEZA E CONSERVAÇÃO DO POSTO DE SAÚDE DO BAIRRO SÃO JOSÉ, "
                          "COM FORNECIMENTO DE MATERIAL, CONFORME CONTRATO Nº 12/2025 E ORDEM DE SERVIÇO ANEXA.");
}

QString longReceiptText()
{
    QString text;
    for (int i = 1; text.size() < 3000; ++i)
        text += QStringLiteral("ITEM %1: MANUTENÇÃO PREVENTIVA DO VEÍCULO, TROCA DE ÓLEO E REVISÃO ELÉTRICA. ").arg(i);
    return text;
}

Table suppliers(bool withPis)
{
    Table t;
    t.fileName = Files::Suppliers;
    t.fields = {{"CODIGO", T::Alpha, 6}, {"NOME", T::Alpha, 50},   {"ENDERECO", T::Alpha, 50}, {"CPF", T::Alpha, 20},
                {"RG", T::Alpha, 30},    {"DEP", T::Alpha, 1},     {"CIDADE", T::Alpha, 20},   {"BAIRRO", T::Alpha, 20},
                {"ESTADO", T::Alpha, 2}, {"CEP", T::Alpha, 10},    {"FONE", T::Alpha, 15},     {"DOC", T::Alpha, 20},
                {"VEICULO", T::Alpha, 30}, {"PLACA", T::Alpha, 10}, {"CEL", T::Alpha, 15},     {"OBS", T::Alpha, 60},
                {"Data", T::Date}};
    if (withPis)
        t.fields.append({"PIS", T::Alpha, 20});
    auto row = [&](QVariantList values) {
        if (!withPis)
            values.removeLast();
        t.rows << values;
    };
    row({"000001", "JOSÉ DA CONCEIÇÃO", "RUA DAS FLORES, 12", "12345678909", "1234567", "1", "SÃO JOÃO",
         "CENTRO", "MG", "36000000", "3233334444", QVariant(), QVariant(), QVariant(), QVariant(), "ÓTIMO PRESTADOR",
         QDate(2010, 5, 3), "1.234.567.890-1"});
    row({"000002", "MARIA ANTÔNIA", QVariant(), "98765432100", QVariant(), "0", QVariant(), QVariant(), QVariant(),
         QVariant(), QVariant(), QVariant(), "CAMINHÃO", "ABC1234", QVariant(), QVariant(), QVariant(), QVariant()});
    row({QVariant(), "SEM CÓDIGO", QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
         QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
    return t;
}

Table departments()
{
    Table t;
    t.fileName = Files::Departments;
    t.fields = {{"COD", T::Alpha, 6},        {"DESCRICAO", T::Alpha, 30}, {"ENDERECO", T::Alpha, 30},
                {"CNPJ", T::Alpha, 15},      {"IE", T::Alpha, 15},        {"BAIRRO", T::Alpha, 20},
                {"CIDADE", T::Alpha, 30},    {"CEP", T::Alpha, 8},        {"FONE", T::Alpha, 10},
                {"FAX", T::Alpha, 10},       {"Ordenador", T::Alpha, 40}, {"CpfOrdenador", T::Alpha, 13},
                {"Estado", T::Alpha, 2},     {"TituloOrd", T::Alpha, 60}};
    t.rows << QVariantList{"000003", "SAÚDE", "PRAÇA CENTRAL, 1", "12345678000199", QVariant(), "CENTRO",
                           "SÃO JOÃO", "36000000", "3233330000", QVariant(), "DR. ÁLVARO", "11122233344", "MG",
                           "SECRETÁRIO MUNICIPAL DE SAÚDE"};
    return t;
}

Table classifications()
{
    Table t;
    t.fileName = Files::Classifications;
    t.fields = {{"COD", T::Alpha, 6}, {"DESCRICAO", T::Alpha, 40}};
    t.rows << QVariantList{"000001", "GERAL"} << QVariantList{"000002", "FUNDO MUNICIPAL DE SAÚDE"};
    return t;
}

Table services()
{
    Table t;
    t.fileName = Files::Services;
    t.fields = {{"Doc", T::Alpha, 6},   {"Fornecedor", T::Alpha, 6}, {"Historico", T::Memo, 60},
                {"Secretaria", T::Alpha, 6}, {"Inss", T::Number},    {"Iss", T::Number},
                {"BaseIR", T::Number},  {"Objeto", T::Alpha, 80},    {"BaseInss", T::Number},
                {"Tipo", T::Alpha, 20}, {"Ja", T::Logical},          {"Setor", T::Alpha, 40},
                {"Programa", T::Alpha, 6}};
    t.rows << QVariantList{"000001", "000001", longServiceText(), "000003", 20.0, 5.0, 100.0, QVariant(), 20.0,
                           "SERVIÇOS", false, "NO SETOR DE OBRAS", "000002"};
    t.rows << QVariantList{"000002", "000002", "FRETE DE MUDANÇA", "000003", 0.0, 0.0, 10.0, QVariant(), 0.0,
                           "TRANSPORTES", QVariant(), "NO SETOR DE SAÚDE", "000001"};
    return t;
}

Table receipts(int extra, const QHash<QString, QVariant> &odd)
{
    Table t;
    t.fileName = Files::Receipts;
    t.fields = {{"Cod", T::Alpha, 6},        {"Forn", T::Alpha, 6},      {"Cpf", T::Alpha, 11},
                {"Total", T::Currency},      {"Inss", T::Currency},      {"Iss", T::Currency},
                {"Irrf", T::Currency},       {"Liquido", T::Currency},   {"Tipo", T::Alpha, 20},
                {"Data", T::Date},           {"Periodo", T::Alpha, 30},  {"Secretaria", T::Alpha, 6},
                {"Ordenador", T::Alpha, 40}, {"Titulo", T::Alpha, 40},   {"Serv", T::Alpha, 6},
                {"Hist", T::Memo, 60},       {"Objeto", T::Alpha, 80},   {"Imprimir", T::Logical},
                {"Setor", T::Alpha, 40},     {"Extenso", T::Alpha, 150}, {"BaseIR", T::Number},
                {"Programa", T::Alpha, 8}};
    auto receipt = [](const QString &code, const QString &supplier, double total, double inss, double iss, double irrf,
                      const QDate &date, const QString &hist, const QVariant &print, const QString &words) {
        return QVariantList{code, supplier, "11122233344", total, inss, iss, irrf,
                            total - inss - iss - irrf, "SERVIÇOS", date, "REFERENTE A MARÇO/2026", "000003",
                            "DR. ÁLVARO", "SECRETÁRIO MUNICIPAL DE SAÚDE", "000001", hist, QVariant(), print,
                            "NO SETOR DE OBRAS", words, 100.0, "000002"};
    };
    t.rows << receipt("000001", "000001", 1000.00, 40.00, 50.00, 0.00, QDate(2026, 3, 5), longReceiptText(), false,
                      "MIL REAIS");
    t.rows << receipt("000002", "000001", 1500.50, 60.02, 75.03, 0.00, QDate(2026, 3, 20), longServiceText(), true,
                      "UM MIL E QUINHENTOS REAIS E CINQUENTA CENTAVOS");
    t.rows << receipt("000003", "000002", 300.00, 0.00, 15.00, 0.00, QDate(2026, 2, 10), "FRETE", QVariant(),
                      "TREZENTOS REAIS");
    QVariantList half = receipt("000004", "000002", 0, 0, 0, 0, QDate(2026, 2, 11), "FRETE", true, QString());
    half[3] = QVariant(); // Total
    t.rows << half;
    if (!odd.isEmpty()) {
        QVariantList row = receipt("000005", "000002", 300.00, 0.00, 15.00, 0.00, QDate(2026, 2, 12), "FRETE", true,
                                   "TREZENTOS REAIS");
        for (auto it = odd.begin(); it != odd.end(); ++it) {
            for (int f = 0; f < t.fields.size(); ++f) {
                if (t.fields[f].name == it.key())
                    row[f] = it.value();
            }
        }
        t.rows << row;
    }
    for (int i = 0; i < extra; ++i) {
        const double total = 100.0 + (i % 5000) * 0.37;
        const double inss = qRound(total * 4) / 100.0;
        const double iss = qRound(total * 5) / 100.0;
        t.rows << receipt(QStringLiteral("%1").arg(5 + i, 6, 10, QLatin1Char('0')), i % 2 ? "000001" : "000002", total,
                          inss, iss, 0.0, QDate(2020, 1, 1).addDays(i % 2000),
                          i % 3 ? QStringLiteral("SERVIÇO %1").arg(i) : longServiceText(), i % 7 == 0, "VALOR POR EXTENSO");
    }
    return t;
}

Table counters(int extraReceipts)
{
    Table t;
    t.fileName = Files::Counters;
    t.fields = {{"Forn", T::Alpha, 6}, {"Sec", T::Alpha, 6}, {"Rec", T::Alpha, 6},  {"Serv", T::Alpha, 6},
                {"Inss", T::Currency}, {"Dep", T::Currency}, {"tbir", T::Alpha, 6}};
    t.rows << QVariantList{"000002", "000003", QStringLiteral("%1").arg(4 + extraReceipts, 6, 10, QLatin1Char('0')),
                           "000002", 120.00, 189.59, "000002"};
    return t;
}

Table brackets()
{
    Table t;
    t.fileName = Files::Brackets;
    t.fields = {{"Cod", T::Alpha, 6}, {"Alicota", T::Number}, {"Piso", T::Number}, {"Teto", T::Number},
                {"Pdeducao", T::Number}};
    t.rows << QVariantList{"000001", 0.0, 0.0, 2000.00, 0.0} << QVariantList{"000002", 15.0, 2000.01, 0.0, 300.00};
    return t;
}

Table users()
{
    Table t;
    t.fileName = Files::Users;
    t.fields = {{"Cod", T::AutoInc}, {"Nome", T::Alpha, 10}, {"Senha", T::Alpha, 6}};
    t.rows << QVariantList{1, "ADMIN", "segre1"} << QVariantList{2, "JOAO", "abc123"};
    return t;
}

bool write(const QString &folder, const Options &options, QString *error)
{
    QList<Table> tables{suppliers(options.supplierPis), departments(), services(), receipts(options.extraReceipts, options.oddReceipt),
                        counters(options.extraReceipts), brackets(), users()};
    if (options.withClassifications)
        tables << classifications();
    for (const Table &table : tables) {
        if (!ParadoxWriter::write(folder, table, error))
            return false;
    }
    return true;
}

} // namespace LegacyFixture
