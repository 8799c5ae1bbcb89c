// The registry windows and the search lists over registers of 100 000 rows:
// opening, moving, finding a code, and the lists' typed search. Everything a
// person waits for must stay flat as the registers grow.
#include "data/database.h"
#include "data/prompter.h"
#include "data/query.h"
#include "data/ui/dbnavigator.h"
#include "registries/searchlistmodel.h"
#include "registries/ui/searchlists.h"
#include "registries/ui/supplierwindow.h"
#include "registries/ui/classificationwindow.h"
#include "registries/ui/departmentwindow.h"
#include "registries/ui/servicewindow.h"
#include "data/ui/application.h"
#include "taxes/ui/incometaxbracketswindow.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int Rows = 100000;

// Answers the search box with a set text.
struct FixedPrompter : Prompter
{
    QString answer;
    int showBox(const QString &, const QString &, Icon, Buttons buttons) override
    {
        return buttons == Buttons::Ok ? IdOk : IdYes;
    }
    bool inputQuery(const QString &, const QString &, QString &value) override
    {
        value = answer;
        return true;
    }
};

// 100 000 suppliers, departments, classifications and services; names in an
// order unrelated to the codes.
struct Registers
{
    Registers()
    {
        db = std::make_unique<Database>(Database::create(dir.filePath(QStringLiteral("BDRecibos.sqlite"))));
        Transaction tx(*db);
        const QString n = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ").arg(Rows);
        db->exec(n + QStringLiteral(
                     "INSERT INTO tbForn (CODIGO, NOME, CPF, ENDERECO, RG, DEP, FONE) "
                     "SELECT printf('%06d', i), printf('FORNECEDOR %06d', (i * 7919) % 100003), "
                     "printf('%011d', (i * 104729) % 99999999999), printf('RUA %d, %d', i % 997, i), 'MG' || i, '0', '3132105000' FROM n"));
        db->exec(n + QStringLiteral(
                     "INSERT INTO tbSec (COD, DESCRICAO, TituloOrd, CNPJ, CEP) "
                     "SELECT printf('%06d', 100000 + i), printf('SECRETARIA %06d', (i * 7919) % 100003), 'SECRETARIO', "
                     "printf('%014d', i), '01310100' FROM n"));
        db->exec(n + QStringLiteral(
                     "INSERT INTO tbControles (COD, DESCRICAO) SELECT printf('%06d', 300000 + i), "
                     "printf('PROGRAMA %06d', (i * 7919) % 100003) FROM n"));
        db->exec(n + QStringLiteral(
                     "INSERT INTO tbServicos (Doc, Fornecedor, Secretaria, Programa, Tipo, Inss, BaseInss, Iss, BaseIR, Setor) "
                     "SELECT printf('%06d', i), printf('%06d', 1 + (i * 31) % 100000), printf('%06d', 100001 + i % 100000), "
                     "printf('%06d', 300001 + i % 100000), 'SERVIÇOS', 11, 20, 5, 100, 'NO SETOR DE OBRAS' FROM n"));
        db->exec(n + QStringLiteral(
                     "INSERT INTO tbIR (Cod, Alicota, Piso, Teto, Pdeducao) SELECT printf('%06d', 10 + i), 0, i, i + 1, 0 FROM n"));
        tx.commit();
        db->exec(QStringLiteral("ANALYZE"));
    }
    QTemporaryDir dir;
    std::unique_ptr<Database> db;
};

const Database &registers()
{
    static Registers r;
    return *r.db;
}

template<typename List>
void BM_ListOpen(benchmark::State &state)
{
    const Database &db = registers();
    FixedPrompter p;
    for (auto _ : state) {
        List list(db, p);
        // the first screen of rows, as the grid paints them
        for (int row = 0; row < 25; ++row)
            benchmark::DoNotOptimize(list.qrPadrao().data(list.qrPadrao().index(row, 0)));
    }
}
BENCHMARK(BM_ListOpen<SupplierSearchList>)->Name("SupplierList/open")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListOpen<DepartmentSearchList>)->Name("DepartmentList/open")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListOpen<ServiceSearchList>)->Name("ServiceList/open")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListOpen<ClassificationSearchList>)->Name("ClassificationList/open")->Unit(benchmark::kMillisecond);

// A typed search in the open supplier list: the prompt's answer, the first
// match, the grid moved there with its row read.
void BM_SupplierTypedSearch(benchmark::State &state, const char *text)
{
    const Database &db = registers();
    FixedPrompter p;
    p.answer = QString::fromLatin1(text);
    SupplierSearchList list(db, p);
    for (auto _ : state) {
        list.setCurrentRow(0);
        list.typeToSearch(p.answer.at(0));
        benchmark::DoNotOptimize(list.qrPadrao().value(list.currentRow(), QStringLiteral("codigo")));
    }
}
BENCHMARK_CAPTURE(BM_SupplierTypedSearch, name, "fornecedor 09")->Name("SupplierList/typedSearch/byName")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SupplierTypedSearch, cpf, "99")->Name("SupplierList/typedSearch/byCpf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SupplierTypedSearch, address, "rua 996, 99")->Name("SupplierList/typedSearch/byAddress")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SupplierTypedSearch, none, "x")->Name("SupplierList/typedSearch/noMatch")->Unit(benchmark::kMillisecond);

// Scrolling the list to its far end reads one page there.
void BM_SupplierListFarRow(benchmark::State &state)
{
    const Database &db = registers();
    for (auto _ : state) {
        SearchListModel model(db, SearchListSetup::suppliers());
        model.open();
        benchmark::DoNotOptimize(model.value(Rows - 1, QStringLiteral("codigo")));
    }
}
BENCHMARK(BM_SupplierListFarRow)->Name("SupplierList/openAndReadLastRow")->Unit(benchmark::kMillisecond);

template<typename Window>
void BM_RegistryOpen(benchmark::State &state)
{
    const Database &db = registers();
    FixedPrompter p;
    for (auto _ : state) {
        Window w(db, p);
        benchmark::DoNotOptimize(&w);
    }
}
BENCHMARK(BM_RegistryOpen<SupplierWindow>)->Name("Suppliers/open")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegistryOpen<DepartmentWindow>)->Name("Departments/open")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegistryOpen<ServiceWindow>)->Name("Services/open")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegistryOpen<ClassificationWindow>)->Name("Classifications/open")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegistryOpen<IncomeTaxBracketsWindow>)->Name("Brackets/open")->Unit(benchmark::kMillisecond);

// Next and last record through the navigator, with the record shown.
template<typename Window>
void BM_RegistryMove(benchmark::State &state)
{
    const Database &db = registers();
    FixedPrompter p;
    Window w(db, p);
    for (auto _ : state) {
        w.navigator->nextButton()->click();
        w.navigator->lastButton()->click();
        w.navigator->firstButton()->click();
    }
    state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_RegistryMove<SupplierWindow>)->Name("Suppliers/next+last+first")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegistryMove<ServiceWindow>)->Name("Services/next+last+first")->Unit(benchmark::kMillisecond);

// Search: the list opened, a row chosen far down, that code located and shown.
template<typename Window>
void BM_RegistrySearch(benchmark::State &state)
{
    const Database &db = registers();
    FixedPrompter p;
    Window w(db, p);
    int row = 0;
    w.runList = [&row](SearchList &list) {
        list.setCurrentRow(row);
        list.confirmChoice();
        return list.result();
    };
    for (auto _ : state) {
        row = (row + 61231) % (Rows - 1);
        w.openSearchList(false);
    }
}
BENCHMARK(BM_RegistrySearch<SupplierWindow>)->Name("Suppliers/searchAndLocate")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegistrySearch<DepartmentWindow>)->Name("Departments/searchAndLocate")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegistrySearch<ServiceWindow>)->Name("Services/searchAndLocate")->Unit(benchmark::kMillisecond);

// Locating a code alone, as the search ends.
void BM_LocateCode(benchmark::State &state)
{
    const Database &db = registers();
    FixedPrompter p;
    SupplierWindow w(db, p);
    int i = 0;
    for (auto _ : state) {
        i = (i + 7919) % Rows;
        benchmark::DoNotOptimize(w.qrPadrao().locate(QStringLiteral("CODIGO"), QStringLiteral("%1").arg(i + 1, 6, 10, QLatin1Char('0'))));
    }
}
BENCHMARK(BM_LocateCode)->Name("Suppliers/locateCode")->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setupApplication(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
