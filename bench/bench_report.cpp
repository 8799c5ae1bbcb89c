// The layout engine on large runs: a 10,000-row period report and 500
// receipts (two copies each, one page per receipt), laid out and written to PDF.
// peak_rss_MB is the process's peak resident memory so far; run one benchmark
// at a time (--benchmark_filter) to read it for that run alone.

#include "layout/layoutengine.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

QString layout(const char *file)
{
    return QDir(QStringLiteral(ZELVARIN_SOURCE_DIR "/Relatrios")).filePath(QLatin1String(file));
}

const QStringList ListColumns{"Cod",     "Forn",   "Extenso",   "Cpf",       "Total",        "Inss",   "Iss",
                              "Irrf",    "Liquido", "Tipo",     "Data",      "Periodo",      "Secretaria",
                              "Ordenador", "Titulo", "DESCRICAO", "Ordenador", "CpfOrdenador", "Estado", "NOME",
                              "ENDERECO", "CPF",    "CEP",       "PIS",       "RG",           "BAIRRO", "CIDADE",
                              "Serv",    "Hist",    "Objeto",    "Imprimir",  "Setor"};

DataView receipts(const QString &name, int rows)
{
    DataView view(name, ListColumns);
    const QString hist = QStringLiteral(
        "PRESTAÇÃO DE SERVIÇOS DE TRANSPORTE ESCOLAR DE ALUNOS DA REDE MUNICIPAL DE ENSINO NA LINHA SÍTIO DAS "
        "PALMEIRAS - ESCOLA JOSÉ DE ALENCAR, IDA E VOLTA, NOS TURNOS MATUTINO E VESPERTINO, CONFORME CONTRATO");
    for (int i = 0; i < rows; ++i) {
        const double total = 100.0 + (i % 997) * 13.37;
        view.addRow({QStringLiteral("%1").arg(i + 1, 6, 10, QLatin1Char('0')), QStringLiteral("000001"),
                     QStringLiteral("MIL E CEM REAIS"), QStringLiteral("12345678909"), total, total * 0.11,
                     total * 0.05, i % 5 ? 0.0 : total * 0.075, total * 0.84,
                     i % 4 ? QStringLiteral("SERVIÇOS") : QStringLiteral("ALUGUEL DE IMÓVEIS"),
                     QDate(2024, 1, 1).addDays(i / 40), QStringLiteral("JANEIRO/2024"), QStringLiteral("000001"),
                     QStringLiteral("MARIA DAS GRAÇAS PEREIRA"), QStringLiteral("SECRETÁRIA MUNICIPAL"),
                     i % 2 ? QStringLiteral("SECRETARIA MUNICIPAL DE SAÚDE") : QStringLiteral("SECRETARIA DE OBRAS"),
                     QStringLiteral("MARIA DAS GRAÇAS PEREIRA"), QStringLiteral("12345678909"), QStringLiteral("XX"),
                     i % 3 ? QStringLiteral("JOSÉ CARLOS DA SILVA")
                           : QStringLiteral("ANA BEATRIZ FONSECA DE ALBUQUERQUE E MELLO"),
                     QStringLiteral("RUA DAS ACÁCIAS, 1234"), QStringLiteral("98765432100"), QStringLiteral("12345678"),
                     QStringLiteral("1.234.567.890-1"), QStringLiteral("1234567"), QStringLiteral("CENTRO"),
                     QStringLiteral("TORVALINDA"), QStringLiteral("000001"), hist, QString(), false,
                     QStringLiteral("NO SETOR DE ESCOLAS")});
    }
    return view;
}

DataView heading()
{
    DataView view(QStringLiteral("rvTemp"), {"Secretaria", "Fornecedor", "DataInicio", "DataFim"});
    view.addRow({QStringLiteral("TODAS"), QStringLiteral("TODOS"), QDate(2024, 1, 1), QDate(2024, 12, 31)});
    return view;
}

void reportPeak(benchmark::State &state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
}

void run(benchmark::State &state, const char *file, const DataViews &views)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    int pages = 0;
    for (auto _ : state) {
        const PageModel model = LayoutEngine::renderToPdf(layout(file), views, pdf);
        pages = model.pageCount();
        benchmark::DoNotOptimize(pages);
    }
    state.counters["pages"] = pages;
    state.counters["pdf_MB"] = double(QFileInfo(pdf).size()) / (1024.0 * 1024.0);
    reportPeak(state);
}

void BM_Report10000Rows(benchmark::State &state)
{
    run(state, "RelServicos.rav", {receipts(QStringLiteral("rvConectServ"), 10000), heading()});
}

void BM_Receipts500(benchmark::State &state)
{
    run(state, "Erecibos.rav", {receipts(QStringLiteral("QConectRecibo"), 500)});
}

// Pagination alone (no PDF), to tell the two costs apart.
void layoutOnly(benchmark::State &state, const char *file, const DataViews &views)
{
    const Layout l = LayoutEngine::load(layout(file));
    for (auto _ : state) {
        const PageModel model = LayoutEngine::paginate(l, views);
        benchmark::DoNotOptimize(model.pageCount());
    }
    reportPeak(state);
}

void BM_Report10000RowsLayoutOnly(benchmark::State &state)
{
    layoutOnly(state, "RelServicos.rav", {receipts(QStringLiteral("rvConectServ"), 10000), heading()});
}

void BM_Receipts500LayoutOnly(benchmark::State &state)
{
    layoutOnly(state, "Erecibos.rav", {receipts(QStringLiteral("QConectRecibo"), 500)});
}

} // namespace

BENCHMARK(BM_Report10000Rows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Receipts500)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Report10000RowsLayoutOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Receipts500LayoutOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
