// Amount in words per call (no floor: a pure function), and one receipt's
// taxes (look-back, parameters, brackets, amounts) against receipt tables of
// different sizes, beside its look-back read bare: the look-back index must
// keep the cost flat as the table grows.
#include "rounds.h"

#include "data/database.h"
#include "data/query.h"
#include "data/table.h"
#include "receipts/amountinwords.h"
#include "taxes/monthstore.h"
#include "registries/receiptkind.h"
#include "taxes/taxcalculator.h"
#include "receipts/receiptstore.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <QFile>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <map>
#include <memory>

namespace {

void BM_Extenso(benchmark::State &state)
{
    const QStringList amounts = {QStringLiteral("1250.50"), QStringLiteral("999999999.99"),
                                 QStringLiteral("21.00"), QStringLiteral("454454454.54")};
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(amountInWords(amounts[i++ & 3]));
}
BENCHMARK(BM_Extenso);

// `count` receipts of 5 000 other suppliers over 40 departments and six
// years, plus four of the supplier being paid in the month of the entry.
struct ReceiptTable
{
    explicit ReceiptTable(int count)
    {
        db = std::make_unique<Database>(Database::create(dir.filePath(QStringLiteral("BDRecibos.sqlite"))));
        Transaction tx(*db);
        Query(*db, QStringLiteral(
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :count) "
                       "INSERT INTO tbRecibos (Cod, Forn, Secretaria, Data, Total, Inss, Iss, Irrf, Liquido, Tipo, BaseIR, "
                       "Imprimir, Programa, CpfForn, CnpjFonte, RaizFonte) "
                       "SELECT printf('%07d', i), printf('%06d', 100 + i % 5000), printf('%06d', 1 + i % 40), "
                       "date('2021-01-01', '+' || (i % 2190) || ' days'), 1000 + i % 500, 40, 50, 10, 900 + i % 500 - 100, "
                       "'SERVIÇOS', 100, 0, '000001', printf('%011d', 100 + i % 5000), printf('%014d', 1 + i % 40), "
                       "substr(printf('%014d', 1 + i % 40), 1, 8) FROM n"))
            .bind(QStringLiteral("count"), count)
            .exec();
        db->exec(QStringLiteral("INSERT INTO tbSec (COD, DESCRICAO, CNPJ) VALUES ('000001', 'SAUDE', '11222333000181')"));
        db->exec(QStringLiteral("INSERT INTO tbForn (CODIGO, NOME, CPF) VALUES ('000001', 'ANA', '52998224725')"));
        for (int day = 2; day <= 8; day += 2) {
            Query(*db, QStringLiteral("INSERT INTO tbRecibos (Cod, Forn, Secretaria, Data, Total, Inss, Iss, Irrf, Liquido, "
                                      "BaseIR, CpfForn, CnpjFonte, RaizFonte) VALUES (:cod, '000001', '000001', :data, 1500, 60, "
                                      "75, 12.5, 1352.5, 100, '52998224725', '11222333000181', '11222333')"))
                .bind(QStringLiteral("cod"), QStringLiteral("T%1").arg(day))
                .bind(QStringLiteral("data"), QDate(2026, 6, day))
                .exec();
        }
        tx.commit();
        db->exec(QStringLiteral("ANALYZE"));
    }
    QTemporaryDir dir;
    std::unique_ptr<Database> db;
};

std::map<int, std::unique_ptr<ReceiptTable>> tables;

// One receipt's taxes, beside the look-back statement it runs read bare
// through SQLite's interface, round by round (rounds.h); a round is 200 of
// each.
void BM_ReceiptTaxes(benchmark::State &state)
{
    constexpr int Calls = 200;
    auto &table = tables[int(state.range(0))];
    if (!table)
        table = std::make_unique<ReceiptTable>(int(state.range(0)));
    Payment entry;
    entry.beneficiary = QStringLiteral("000001");
    entry.payingSource = QStringLiteral("000001");
    entry.amount = Money::fromCents(325050);
    entry.date = QDate(2026, 6, 20);
    entry.dependants = 1;
    entry.rates.inssBase = 20;
    entry.rates.inss = 11;
    entry.rates.iss = 5;
    entry.rates.irBase = 100;
    entry.kind = ReceiptKind::Servicos;

    sqlite3 *handle = nullptr;
    sqlite3_open_v2(QFile::encodeName(table->dir.filePath(QStringLiteral("BDRecibos.sqlite"))).constData(), &handle,
                    SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *lookBack = nullptr;
    const QByteArray sql = TableNames::translateSql(MonthStore::statement()).toUtf8();
    if (sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &lookBack, nullptr) != SQLITE_OK)
        qFatal("%s", sqlite3_errmsg(handle));
    const QList<QPair<const char *, const char *>> binds{
        {":CN", "11222333000181"}, {":CN2", "11222333000181"}, {":CP", "52998224725"}, {":CP2", "52998224725"},
        {":SE", "000001"},         {":FO", "000001"},          {":DI", "2026-06-01"},  {":DF", "2026-06-30"}};
    const Sides sides = alternate(
        state,
        [&] {
            for (int i = 0; i < Calls; ++i) {
                for (const auto &b : binds)
                    sqlite3_bind_text(lookBack, sqlite3_bind_parameter_index(lookBack, b.first), b.second, -1,
                                      SQLITE_STATIC);
                double sum = 0;
                while (sqlite3_step(lookBack) == SQLITE_ROW)
                    sum += sqlite3_column_double(lookBack, 1);
                sqlite3_reset(lookBack);
                benchmark::DoNotOptimize(sum);
            }
        },
        [&] {
            for (int i = 0; i < Calls; ++i)
                benchmark::DoNotOptimize(ReceiptStore::computeTaxes(*table->db, entry));
        });
    sqlite3_finalize(lookBack);
    sqlite3_close(handle);
    state.counters["us_per_receipt"] = sides.ours.seconds * 1e6 / Calls;
    state.counters["floor_us"] = sides.floor.seconds * 1e6 / Calls;
}
BENCHMARK(BM_ReceiptTaxes)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Rounds);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    tables.clear();
    return 0;
}
