#include "fixture.h"
#include "history/receiptlist.h"
#include "data/querymodel.h"
#include "history/receiptliststore.h"

#include <QTest>

using namespace ReceiptList;
using namespace ReceiptListStore;

class TstReceiptList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fourStatements_data();
    void fourStatements();
    void columnsOfEachList();
    void totalsEqualColumnSums();
    void deleteByCode();
    void statementsAreServedByIndexes();
};

namespace {
QStringList codes(const Database &db, Columns columns, const Filter &f)
{
    std::unique_ptr<QueryModel> m(model(db, columns, f));
    while (m->canFetchMore(QModelIndex()))
        m->fetchMore(QModelIndex());
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, m->column("Cod")).data().toString();
    return out;
}
} // namespace

void TstReceiptList::fourStatements_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("department");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("expected");
    const QDate mar1(2026, 3, 1), mar31(2026, 3, 31);
    const int report = int(Columns::Report), taxes = int(Columns::TaxesCollected);
    QTest::newRow("all departments, all suppliers, by date; orphans dropped")
        << report << Empty << Empty << mar1 << mar31 << "" << QStringList{"000001", "000002", "000003"};
    QTest::newRow("one department, all suppliers") << report << "000002" << Empty << mar1 << mar31 << ""
                                                   << QStringList{"000001", "000002"};
    QTest::newRow("all departments, one supplier") << report << Empty << "000001" << mar1 << mar31 << ""
                                                   << QStringList{"000001", "000003"};
    QTest::newRow("one department, one supplier") << report << "000003" << "000001" << mar1 << mar31 << ""
                                                  << QStringList{"000003"};
    QTest::newRow("limits are inclusive") << report << Empty << Empty << QDate(2026, 2, 28) << QDate(2026, 4, 1) << ""
                                          << QStringList{"000005", "000001", "000002", "000003", "000004"};
    QTest::newRow("empty end date lists nothing") << report << Empty << Empty << mar1 << QDate() << ""
                                                  << QStringList{};
    QTest::newRow("empty start date lists up to the end") << report << Empty << Empty << QDate() << QDate(2026, 3, 1)
                                                          << "" << QStringList{"000005", "000001"};
    QTest::newRow("end before start lists nothing") << report << Empty << Empty << mar31 << mar1 << ""
                                                    << QStringList{};
    QTest::newRow("classification instead of supplier") << taxes << Empty << "000004" << mar1 << mar31 << ""
                                                        << QStringList{"000002"};
    QTest::newRow("kind filter") << taxes << Empty << Empty << QDate(2026, 1, 1) << QDate(2026, 12, 31)
                                 << "TRANSPORTES" << QStringList{"000005", "000002"};
    QTest::newRow("kind TODOS keeps every kind") << taxes << "000002" << Empty << mar1 << mar31 << "TODOS"
                                                 << QStringList{"000001", "000002"};
    QTest::newRow("typed kind matching nothing") << taxes << Empty << Empty << mar1 << mar31 << "transportes"
                                                 << QStringList{};
    QTest::newRow("empty kind text filters like any text") << taxes << Empty << Empty << mar1 << mar31 << "(vazio)"
                                                           << QStringList{};
}

void TstReceiptList::fourStatements()
{
    QFETCH(int, columns);
    QFETCH(QString, department);
    QFETCH(QString, second);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, kind);
    QFETCH(QStringList, expected);
    TempDatabase t;
    seedReceipts(*t.db);
    // "": no kind filter; "(vazio)": the kind box left empty.
    const Filter f{department, second, from, to, kind == "(vazio)" ? QString() : kind, !kind.isEmpty()};
    QCOMPARE(codes(*t.db, Columns(columns), f), expected);
    QCOMPARE(totals(*t.db, Columns(columns), f).count, expected.size());
}

void TstReceiptList::columnsOfEachList()
{
    TempDatabase t;
    seedReceipts(*t.db);
    const Filter f{Empty, Empty, QDate(2026, 1, 1), QDate(2026, 12, 31), {}};
    auto names = [&](Columns c) {
        std::unique_ptr<QueryModel> m(model(*t.db, c, f));
        QStringList out;
        for (int i = 0; i < m->columnCount(); ++i)
            out << m->columnName(i);
        return out;
    };
    const QStringList head{"Cod", "Forn", "Extenso", "Cpf", "Total", "Inss", "Iss", "Irrf", "Liquido", "Tipo",
                           "Data", "Periodo", "Secretaria", "Ordenador", "Titulo", "DESCRICAO", "Ordenador_1",
                           "CpfOrdenador", "Estado", "NOME", "ENDERECO", "CPF_1"};
    const QStringList reprint = head + QStringList{"CEP", "PIS", "RG", "BAIRRO", "CIDADE", "Serv", "Hist",
                                                   "Objeto", "Imprimir", "Setor", "SestSenat", "Encargos",
                                                   "Assinatura", "EncargosTexto", "PensaoTexto", "Pensao",
                                                   "OutrasTexto", "RemunOutras", "OutrasInssTexto", "InssOutras"};
    const QStringList report = head + QStringList{"RG", "BAIRRO", "CIDADE", "Serv", "Hist", "Objeto", "Imprimir", "Setor",
                                                  "SestSenat", "Encargos"};
    const QStringList collected = head + QStringList{"RG", "BAIRRO", "CIDADE", "Serv", "Hist", "Objeto",
                                                     "Programa", "Imprimir", "Setor", "SestSenat", "Encargos"};
    QCOMPARE(names(Columns::Reprint), resultNames(reprint));
    QCOMPARE(names(Columns::Report), resultNames(report));
    QCOMPARE(names(Columns::TaxesCollected), resultNames(collected));
}

void TstReceiptList::totalsEqualColumnSums()
{
    TempDatabase t;
    seedReceipts(*t.db);
    // Amounts whose binary sum drifts: 0.1 + 0.2 + ...
    t.db->exec("INSERT INTO tbRecibos (Cod, Forn, Secretaria, Data, Tipo, Total, Inss, Iss, Irrf, SestSenat) VALUES "
               "('000010', '000002', '000002', '2026-03-20', 'SERVIÇOS', 0.2, 0.7, 0.3, 0.1, 0.1)");
    // SEST/SENAT of a transport receipt; the older receipts have none (NULL).
    t.db->exec("UPDATE tbRecibos SET SestSenat = 0.2 WHERE Cod = '000002'");
    const Filter f{Empty, Empty, QDate(2026, 3, 1), QDate(2026, 3, 31), {}};
    const Totals got = totals(*t.db, Columns::Report, f);
    std::unique_ptr<QueryModel> m(model(*t.db, Columns::Report, f));
    qint64 total = 0, irrf = 0, inss = 0, iss = 0, sestSenat = 0;
    for (int r = 0; r < m->rowCount(); ++r) {
        auto cents = [&](const char *field) {
            return Money::fromReais(m->index(r, m->column(field)).data().toDouble()).cents();
        };
        total += cents("Total");
        irrf += cents("Irrf");
        inss += cents("Inss");
        iss += cents("Iss");
        sestSenat += cents("SestSenat");
    }
    QCOMPARE(got.count, 4);
    QCOMPARE(got.total.cents(), total);
    QCOMPARE(got.total.cents(), qint64(100000 + 250010 + 10 + 20));
    QCOMPARE(got.irrf.cents(), irrf);
    QCOMPARE(got.inss.cents(), inss);
    QCOMPARE(got.iss.cents(), iss);
    QCOMPARE(got.sestSenat.cents(), sestSenat);
    QCOMPARE(got.sestSenat.cents(), qint64(30));
    QCOMPARE(totals(*t.db, Columns::Report, Filter{Empty, Empty, QDate(2030, 1, 1), QDate(2030, 1, 2), {}}).total,
             Money());
}

void TstReceiptList::deleteByCode()
{
    TempDatabase t;
    seedReceipts(*t.db);
    QVERIFY(deleteReceipt(*t.db, "000002"));
    QVERIFY(!deleteReceipt(*t.db, "000002"));
    QVERIFY(!deleteReceipt(*t.db, ""));
    QCOMPARE(Query(*t.db, "SELECT count(*) FROM tbRecibos").scalar().toInt(), 6);
    QCOMPARE(Query(*t.db, "SELECT Rec FROM tbCod").scalar().toString(), QStringLiteral("000000"));
}

void TstReceiptList::statementsAreServedByIndexes()
{
    if (onServer())
        QSKIP("SQLite's query plan");
    TempDatabase t;
    for (const auto &[dep, second] : {std::pair{Empty, Empty}, {"000002", Empty}, {Empty, "000001"}}) {
        const Filter f{dep, second, QDate(2026, 3, 1), QDate(2026, 3, 31), {}};
        Query plan(*t.db, "EXPLAIN QUERY PLAN " + statement(Columns::Report, f));
        bind(plan, f);
        plan.exec();
        QString text;
        while (plan.next())
            text += plan.value(3).toString() + '\n';
        QVERIFY2(!text.contains("SCAN Tbrecibos"), qPrintable(text));
    }
}

QTEST_GUILESS_MAIN(TstReceiptList)
#include "tst_receiptlist.moc"
