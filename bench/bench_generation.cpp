// A batch of 500 receipts generated on an empty receipts table and on one
// that already holds 1,000,000 receipts (the history benchmark's data set).
#include "data/database.h"
#include "data/query.h"
#include "receipts/receiptgenerator.h"
#include "receipts/receiptkind.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int BatchSize = 500;

// 500 services of 500 suppliers in one department.
void seedServices(const Database &db)
{
    db.exec("INSERT OR IGNORE INTO tbSec (COD, DESCRICAO, Ordenador, TituloOrd, CpfOrdenador) "
            "VALUES ('000101', 'SECRETARIA 1', 'ORDENADOR', 'SECRETARIO', '11122233344')");
    Transaction tx(db);
    Query forn(db, "INSERT OR IGNORE INTO tbForn (CODIGO, NOME, DEP) VALUES (:c, :n, '1')");
    Query serv(db, "INSERT INTO tbServicos (Doc, Fornecedor, Secretaria, Historico, Tipo, Inss, Iss, BaseIR, "
                   "BaseInss, Setor, Programa) VALUES (:d, :f, '000101', 'SERVICO', 'SERVIÇOS', 11, 5, 100, 100, "
                   "'NO SETOR DE OBRAS', '000001')");
    for (int i = 1; i <= BatchSize; ++i) {
        const QString code = QString::asprintf("%06d", i);
        forn.bind("c", code).bind("n", QStringLiteral("FORNECEDOR %1").arg(i)).exec();
        serv.bind("d", code).bind("f", code).exec();
    }
    tx.commit();
}

QList<BatchEntry> batch()
{
    QList<BatchEntry> out;
    for (int i = 1; i <= BatchSize; ++i) {
        BatchEntry e;
        e.Doc = QString::asprintf("%06d", i);
        e.Descricao = QStringLiteral("FORNECEDOR %1").arg(i);
        e.competencia = QStringLiteral("REFERENTE A MARCO");
        e.setor = QStringLiteral("NO SETOR DE OBRAS");
        e.programa = QStringLiteral("000001");
        e.taxes.CodForn = e.Doc;
        e.taxes.CodSec = QStringLiteral("000101");
        e.taxes.Valor = Money::fromCents(350000 + i);
        e.taxes.data = QDate(2024, 3, 15);
        e.taxes.Dep = 1;
        e.taxes.BaseInss = 100;
        e.taxes.Inss = 11;
        e.taxes.ISS = 5;
        e.taxes.BaseIR = 100;
        e.taxes.Tipo = ReceiptKind::Servicos;
        out << e;
    }
    return out;
}

void run(benchmark::State &state, bool big)
{
    const QString source = QDir::temp().filePath(QStringLiteral("zelvarin-bench-history.sqlite"));
    if (big && !QFile::exists(source)) {
        state.SkipWithError("run bench_history first: it builds the 1,000,000-receipt data set");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("zelvarin-bench-XXXXXX")));
        const QString path = dir.filePath(QStringLiteral("db.sqlite"));
        if (big)
            QFile::copy(source, path);
        {
            Database db = big ? Database::openExisting(path) : Database::create(path);
            db.exec("UPDATE tbCod SET Rec = '000000'");
            if (big)
                db.exec("DELETE FROM tbRecibos WHERE Cod < '001000'"); // room for the batch's codes
            seedServices(db);
            QList<BatchEntry> entries = batch();
            state.ResumeTiming();
            ReceiptGenerator(db).generate(entries);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.counters["per_receipt"] = benchmark::Counter(BatchSize, benchmark::Counter::kIsIterationInvariantRate
                                                                       | benchmark::Counter::kInvert);
}

void BM_Batch500_EmptyTable(benchmark::State &state) { run(state, false); }
void BM_Batch500_MillionReceipts(benchmark::State &state) { run(state, true); }
BENCHMARK(BM_Batch500_EmptyTable)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Batch500_MillionReceipts)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
