// The month's events for a month of 5,000 receipts (and of 20,000, to show
// memory stays flat): read, built, signed, validated and written, beside the
// floor, the bare reading of the same rows by the same statement in the same
// process run, round by round (rounds.h). Reported per benchmark:
//   receipts, events     what the month holds and what was written
//   floor_s, floor_MB    the bare read's wall time and peak memory
//   time_ratio           wall time / floor_s
//   ms_per_event         wall time per event written (signing dominates)
//   peak_MB, mem_ratio   peak resident memory of the run / floor_MB
// The A1 certificate is made with openssl at start; the schemas are the
// official ones the project keeps (esquemas/).

#include "rounds.h"

#include "data/database.h"
#include "data/query.h"
#include "events/eventsettings.h"
#include "events/eventstore.h"
#include "events/monthexport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>

namespace {

QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

QString cpfOf(int n)
{
    QString digits = QStringLiteral("%1").arg(100000000 + n * 7919 % 800000000, 9, 10, QLatin1Char('0'));
    for (int round = 0; round < 2; ++round) {
        int sum = 0;
        for (int i = 0; i < digits.size(); ++i)
            sum += digits[i].digitValue() * (digits.size() + 1 - i);
        const int rest = sum % 11;
        digits += QString::number(rest < 2 ? 0 : 11 - rest);
    }
    return digits;
}

// A database with `receipts` receipts in March 2026 from 3 departments of two
// CNPJs to one supplier per five receipts: services, cargo and passenger
// transport, rent.
QString database(int receipts)
{
    static std::map<int, QString> made;
    if (made.count(receipts))
        return made[receipts];
    const QString path = scratch().filePath(QStringLiteral("mes-%1.sqlite").arg(receipts));
    Database db = Database::create(path);
    Transaction tx(db);
    db.exec(QStringLiteral("INSERT INTO tbSec (COD, DESCRICAO, CNPJ) VALUES ('000001', 'PREFEITURA', '11222333000181'), "
                           "('000002', 'SAUDE', '44555666000199'), ('000003', 'EDUCACAO', '11222333000181')"));
    db.exec(QStringLiteral("INSERT INTO tbServicos (Doc, Tipo, BaseIR, BaseInss) VALUES ('000001', 'SERVIÇOS', 100, 100), "
                           "('000002', 'TRANSPORTES', 10, 20), ('000003', 'TRANSPORTES', 60, 20), "
                           "('000004', 'ALUGUEL DE IMÓVEIS', 100, 0)"));
    Query supplier(db, QStringLiteral("INSERT INTO tbForn (CODIGO, NOME, CPF, Nascimento) VALUES (:c, :n, :cpf, '1970-01-01')"));
    const int people = std::max(1, receipts / 5);
    for (int i = 0; i < people; ++i)
        supplier.bind("c", QStringLiteral("%1").arg(i + 1, 6, 10, QLatin1Char('0')))
            .bind("n", QStringLiteral("FORNECEDOR %1 DA SILVA").arg(i + 1))
            .bind("cpf", cpfOf(i + 1))
            .exec();
    Query receipt(db, QStringLiteral("INSERT INTO tbRecibos (Cod, Forn, Cpf, Secretaria, Serv, Tipo, Data, Total, Inss, Iss, "
                                     "Irrf, Liquido, BaseIR, Imprimir) VALUES (:cod, :forn, :cpf, :sec, :serv, :tipo, :data, "
                                     ":total, :inss, :iss, :irrf, :liq, :bir, 0)"));
    const char *kinds[] = {"SERVIÇOS", "TRANSPORTES", "TRANSPORTES", "ALUGUEL DE IMÓVEIS"};
    const double irBases[] = {100, 10, 60, 100};
    for (int i = 0; i < receipts; ++i) {
        const int person = i % people;
        const int kind = person % 10 < 7 ? 0 : person % 10 < 8 ? 1 : person % 10 < 9 ? 2 : 3;
        const double total = 200 + (i % 97) * 31.5;
        const double inss = kind == 3 ? 0 : total * (kind == 0 ? 0.11 : 0.022);
        const double iss = kind == 0 ? total * 0.05 : 0;
        const double irrf = i % 7 == 0 ? total * 0.075 : 0;
        receipt.bind("cod", QStringLiteral("%1").arg(i + 1, 6, 10, QLatin1Char('0')))
            .bind("forn", QStringLiteral("%1").arg(person + 1, 6, 10, QLatin1Char('0')))
            .bind("cpf", cpfOf(person + 1))
            .bind("sec", QStringLiteral("00000%1").arg(1 + person % 3))
            .bind("serv", QStringLiteral("00000%1").arg(kind + 1))
            .bind("tipo", QString::fromUtf8(kinds[kind]))
            .bind("data", QDate(2026, 3, 1 + i % 28).toString(Qt::ISODate))
            .bind("total", total).bind("inss", inss).bind("iss", iss).bind("irrf", irrf)
            .bind("liq", total - inss - iss - irrf)
            .bind("bir", irBases[kind])
            .exec();
    }
    tx.commit();
    made[receipts] = path;
    return path;
}

struct Certificate
{
    QString pfx;
    QByteArray password = "bench";
};

const Certificate &certificate()
{
    static Certificate c = [] {
        Certificate made;
        const QString key = scratch().filePath(QStringLiteral("key.pem"));
        const QString cert = scratch().filePath(QStringLiteral("cert.pem"));
        made.pfx = scratch().filePath(QStringLiteral("a1.pfx"));
        QProcess::execute(QStringLiteral("openssl"), {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                                                      "-out", cert, "-days", "2", "-subj", "/CN=BENCH"});
        QProcess::execute(QStringLiteral("openssl"), {"pkcs12", "-export", "-inkey", key, "-in", cert, "-out", made.pfx,
                                                      "-passout", "pass:bench"});
        return made;
    }();
    return c;
}

void BM_MonthEvents(benchmark::State &state)
{
    const int receipts = int(state.range(0));
    const Database db = Database::openReadOnly(database(receipts));
    const EventSchemas schemas =
        EventSchemas::load(QDir::cleanPath(QStringLiteral(ZELVARIN_SOURCE_DIR "/esquemas")));
    const EventSettings settings = EventSettings::defaults();
    const Certificate &a1 = certificate();
    const QDateTime now = QDateTime::currentDateTime();
    const XmlSigner signer = XmlSigner::fromPkcs12(a1.pfx, a1.password, now);

    int events = 0;
    int folder = 0;
    const Sides sides = alternate(state, [&] { benchmark::DoNotOptimize(EventStore::countMonthRows(db, 2026, 3)); },
                                  [&] {
                                      QTemporaryDir out;
                                      MonthExporter exporter(settings, signer, schemas,
                                                             {2026, 3, out.filePath(QString::number(++folder)), now});
                                      EventStore::forEachBeneficiary(
                                          db, 2026, 3, [&](BeneficiaryMonth &&m) { exporter.add(std::move(m)); });
                                      events = exporter.finish().events();
                                  });
    state.counters["receipts"] = receipts;
    state.counters["events"] = events;
    state.counters["ms_per_event"] = sides.ours.seconds * 1000.0 / std::max(1, events);
}

} // namespace

BENCHMARK(BM_MonthEvents)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Rounds);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
