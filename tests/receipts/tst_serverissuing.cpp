// Receipts issued on a server: how many round trips they cost, and that they
// are stored as on a database file.

#include "data/dberror.h"
#include "receipts/batchissue.h"
#include "generationfixture.h"

#include <QSqlDriver>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <libpq-fe.h>

#include <cstdio>

class TstServerIssuing : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTrips();
    void windowListRoundTrips();
    void sameReceiptsAsOnAFile();
    void counterAsStored_data();
    void counterAsStored();
};

namespace {

// Counts the round trips on a database's connection: every message after
// which the program waits for the server's answer (a simple query, or the
// sync that closes a group of statements), read from libpq's trace of what
// the program sends.
class RoundTrips
{
public:
    explicit RoundTrips(const Database &db) : m_file(std::tmpfile())
    {
        const QVariant handle = db.connection().driver()->handle();
        m_conn = *static_cast<PGconn *const *>(handle.constData());
        PQtrace(m_conn, m_file);
        PQsetTraceFlags(m_conn, PQTRACE_SUPPRESS_TIMESTAMPS);
    }
    ~RoundTrips() { std::fclose(m_file); }

    int count()
    {
        PQuntrace(m_conn);
        std::fflush(m_file);
        std::rewind(m_file);
        int trips = 0;
        char line[8192];
        while (std::fgets(line, sizeof line, m_file)) {
            const QList<QByteArray> fields = QByteArray(line).split('\t');
            if (fields.size() >= 3 && fields[0] == "F" && (fields[2].startsWith("Query") || fields[2].startsWith("Sync")))
                ++trips;
        }
        return trips;
    }

private:
    std::FILE *m_file;
    PGconn *m_conn = nullptr;
};

// Every column of every receipt and of their audit lines, in code order,
// as comparable text (numbers to six places, dates as yyyy-MM-dd).
QStringList contents(const Database &db)
{
    QStringList out;
    for (const QString &sql :
         {QStringLiteral("SELECT Cod, Forn, Serv, Hist, BaseIR, Setor, Programa, Secretaria, Ordenador, Titulo, Cpf, "
                         "Total, Extenso, Inss, Irrf, Iss, Liquido, Data, Periodo, Tipo, CpfForn, CnpjFonte, "
                         "SestSenat, Encargos, Imprimir, Objeto FROM tbRecibos ORDER BY Cod"),
          QStringLiteral("SELECT Usuario, Estacao, Acao, Tabela, Registro, Detalhe FROM tbAuditoria "
                         "WHERE Acao = 'Recibo emitido' ORDER BY Registro")}) {
        Query q(db, sql);
        for (q.exec(); q.next();) {
            QStringList row;
            for (int i = 0; i < q.sqlQuery().record().count(); ++i) {
                const QVariant v = q.value(i);
                bool number = false;
                const double d = v.toDouble(&number);
                row << (v.isNull()                           ? QStringLiteral("NULL")
                            : v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate)
                            : number                         ? QString::number(d, 'f', 6)
                                                             : v.toString());
            }
            out << row.join(u'|');
        }
    }
    return out;
}

} // namespace

void TstServerIssuing::roundTrips()
{
    if (!onServer())
        QSKIP("the server's path");
    TempDatabase t;
    seedGeneration(*t.db);
    ReceiptGenerator generator(*t.db);
    generator.store(entryFor("000001", 10000, QDate(2026, 3, 2))); // the statements prepared, the tables read
    {
        RoundTrips trips(*t.db);
        generator.store(entryFor("000002", 20000, QDate(2026, 3, 3)));
        const int n = trips.count();
        qInfo("one receipt: %d round trips", n);
        QVERIFY2(n <= 3, qPrintable(QStringLiteral("a receipt took %1 round trips").arg(n)));
    }
    // A batch: receipts of different months (each reads only its own) share
    // their round trips; one that must read another of the batch waits for
    // it, one round trip more.
    auto batchTrips = [&](int size, bool sameMonth) {
        QList<BatchEntry> batch;
        for (int i = 0; i < size; ++i)
            batch << entryFor("000001", 10000 + i, sameMonth ? QDate(2027, 4, 1 + i) : QDate(2028, 1 + i, 1));
        RoundTrips trips(*t.db);
        const bool all = generator.generate(batch).size() == size;
        return all ? trips.count() : -1;
    };
    const int one = batchTrips(1, false);
    const int elevenMonths = batchTrips(11, false);
    const int oneMonth = batchTrips(11, true);
    QVERIFY(one > 0 && elevenMonths > 0 && oneMonth > 0);
    qInfo("a batch of 1: %d round trips; of 11 in 11 months: %d; of 11 in one month: %d", one, elevenMonths, oneMonth);
    QCOMPARE(elevenMonths, one);
    QVERIFY2(oneMonth - one <= 10, qPrintable(QStringLiteral("1 receipt: %1 round trips, 11: %2").arg(one).arg(oneMonth)));
    QCOMPARE(Query(*t.db, "SELECT count(*) FROM tbRecibos").scalar().toInt(), 25);
}

// The batch window's print list, through the issuer the window keeps open:
// after its first list (statements prepared, column widths read) a list costs
// the same few round trips however long (its receipts in different months), with the services, the rule sets
// and the receipts' sources read again each time.
void TstServerIssuing::windowListRoundTrips()
{
    if (!onServer())
        QSKIP("the server's path");
    TempDatabase t;
    seedGeneration(*t.db);
    auto typed = [](const QString &doc, qint64 cents, const QDate &date) {
        return TypedReceipt{doc, QStringLiteral("000002"), Money::fromCents(cents), date,
                            QStringLiteral("REFERENTE A MARCO/2026"), {}};
    };
    BatchIssue::Issuer issuer(*t.db);
    QCOMPARE(issuer.issue(ReceiptKind::Servicos, {typed("000001", 10000, QDate(2026, 3, 2))}).receipts.size(), 1);
    auto listTrips = [&](const QList<TypedReceipt> &list) {
        RoundTrips trips(*t.db);
        const bool all = issuer.issue(ReceiptKind::Servicos, list).receipts.size() == list.size();
        return all ? trips.count() : -1;
    };
    const int one = listTrips({typed("000002", 20000, QDate(2026, 3, 3))});
    const int two = listTrips({typed("000001", 20000, QDate(2026, 4, 3)), typed("000002", 20000, QDate(2026, 5, 3))});
    qInfo("the window's list of one: %d round trips; of two: %d", one, two);
    QVERIFY2(one > 0 && one <= 5, qPrintable(QStringLiteral("a list of one took %1 round trips").arg(one)));
    QCOMPARE(two, one);
    QCOMPARE(Query(*t.db, "SELECT count(*) FROM tbRecibos").scalar().toInt(), 4);
}

void TstServerIssuing::sameReceiptsAsOnAFile()
{
    if (!onServer())
        QSKIP("the server's path");
    TempDatabase server;
    QTemporaryDir dir;
    const Database file = Database::create(dir.filePath(QStringLiteral("BDRecibos.sqlite")));
    // Receipts that read their month (the brackets reached by the third),
    // a rent with the landlord's charges, a service no longer registered,
    // another month; a batch and then one receipt alone.
    BatchEntry rent = entryFor("000002", 650000, QDate(2026, 3, 20), ReceiptKind::AluguelDeImoveis);
    rent.payment.rentCharges = Money::fromCents(50000);
    BatchEntry gone = entryFor("000099", 123456, QDate(2026, 3, 21));
    gone.programa.clear();
    const QList<BatchEntry> batch{entryFor("000001", 80000, QDate(2026, 3, 2)),
                                  entryFor("000002", 90000, QDate(2026, 3, 9)),
                                  entryFor("000001", 150000, QDate(2026, 3, 16)), rent, gone,
                                  entryFor("000001", 300000, QDate(2026, 4, 1))};
    for (const Database *db : {static_cast<const Database *>(server.db.get()), &file}) {
        seedGeneration(*db);
        ReceiptGenerator generator(*db);
        QCOMPARE(generator.generate(batch).size(), batch.size());
        generator.store(entryFor("000002", 40000, QDate(2026, 3, 30)));
    }
    const QStringList onFile = contents(file);
    QCOMPARE(onFile.size(), 2 * (batch.size() + 1));
    QCOMPARE(contents(*server.db), onFile);
}

void TstServerIssuing::counterAsStored_data()
{
    QTest::addColumn<QString>("counter");
    QTest::addColumn<QString>("code"); // empty: refused
    QTest::addColumn<QString>("said");
    QTest::newRow("a plain code") << "000041" << "000042" << "";
    QTest::newRow("a code with blanks") << " 41 " << "000042" << "";
    QTest::newRow("the last code") << "999998" << "999999" << "";
    QTest::newRow("no codes left") << "999999" << "" << "chegou a 999999";
    QTest::newRow("an empty counter") << "NULL" << "" << "está vazio";
    QTest::newRow("not a number") << "'12A'" << "" << "não é um valor inteiro válido";
}

void TstServerIssuing::counterAsStored()
{
    QFETCH(QString, counter);
    QFETCH(QString, code);
    QFETCH(QString, said);
    TempDatabase t;
    seedGeneration(*t.db);
    t.db->exec(QStringLiteral("UPDATE tbCod SET Rec = %1").arg(counter == "NULL" || counter.startsWith(u'\'')
                                                                   ? counter
                                                                   : u'\'' + counter + u'\''));
    ReceiptGenerator generator(*t.db);
    try {
        const QString stored = generator.store(entryFor("000001", 10000, QDate(2026, 3, 2))).code;
        QCOMPARE(stored, code);
        QCOMPARE(Query(*t.db, "SELECT Rec FROM tbCod").scalar().toString(), code);
    } catch (const DbError &error) {
        QVERIFY2(code.isEmpty(), qPrintable(error.message()));
        QVERIFY2(error.message().contains(said), qPrintable(error.message()));
        QCOMPARE(Query(*t.db, "SELECT count(*) FROM tbRecibos").scalar().toInt(), 0);
    }
}

QTEST_GUILESS_MAIN(TstServerIssuing)
#include "tst_serverissuing.moc"
