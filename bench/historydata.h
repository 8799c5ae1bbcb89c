#pragma once

// The large data set of the history and report benchmarks: 1,000,000 receipts
// (ZELVARIN_BENCH_RECEIPTS to change) over ten years from 2017, 2,000
// suppliers, 20 departments, built once into the temporary folder and kept.

#include "data/database.h"
#include "history/receiptlist.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

inline QString bigDatabase()
{
    // Another copy of it (one brought up to date by the program, say).
    if (const QString other = qEnvironmentVariable("ZELVARIN_BENCH_HISTORY"); !other.isEmpty())
        return other;
    const QString path = QDir::temp().filePath(QStringLiteral("zelvarin-bench-history.sqlite"));
    if (QFileInfo::exists(path))
        return path;
    const QString building = path + QStringLiteral(".building");
    QFile::remove(building);
    {
        Database db = Database::create(building);
        // Bulk load: no journal, no sync, indexes built once at the end.
        db.exec("PRAGMA journal_mode=OFF");
        db.exec("PRAGMA synchronous=OFF");
        QStringList indexes;
        {
            QSqlQuery idx(db.connection());
            idx.exec("SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'tbRecibos' AND sql IS NOT NULL");
            while (idx.next())
                indexes << idx.value(0).toString();
            for (const QString &sql : indexes)
                db.exec("DROP INDEX " + sql.section(' ', 2, 2));
        }
        db.exec("BEGIN");
        QSqlQuery q(db.connection());
        q.prepare("INSERT INTO tbSec (COD, DESCRICAO) VALUES (?, ?)");
        for (int i = 1; i <= 20; ++i) {
            q.addBindValue(QString::asprintf("%06d", i + 100));
            q.addBindValue(QStringLiteral("SECRETARIA %1").arg(i));
            q.exec();
        }
        q.prepare("INSERT INTO tbForn (CODIGO, NOME, DEP) VALUES (?, ?, '1')");
        for (int i = 1; i <= 2000; ++i) {
            q.addBindValue(QString::asprintf("%06d", i));
            q.addBindValue(QStringLiteral("FORNECEDOR %1").arg(i, 4, 10, QLatin1Char('0')));
            q.exec();
        }
        q.prepare("INSERT INTO tbRecibos (Cod, Forn, Secretaria, Data, Tipo, Total, Inss, Iss, Irrf, Liquido, "
                  "Programa, Imprimir) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '000001', 0)");
        const QStringList kinds{"SERVIÇOS", "TRANSPORTES", "ALUGUEL DE IMÓVEIS", "VIAGENS"};
        QRandomGenerator rng(42);
        const QDate start(2017, 1, 1);
        const int count = qEnvironmentVariableIntValue("ZELVARIN_BENCH_RECEIPTS") > 0
            ? qEnvironmentVariableIntValue("ZELVARIN_BENCH_RECEIPTS")
            : 1000000;
        for (int i = 1; i <= count; ++i) {
            const double total = rng.bounded(100000, 900000) / 100.0;
            q.addBindValue(QString::asprintf("%07d", i)); // seven digits only in this synthetic set
            q.addBindValue(QString::asprintf("%06d", rng.bounded(1, 2001)));
            q.addBindValue(QString::asprintf("%06d", rng.bounded(1, 21) + 100));
            q.addBindValue(start.addDays(qint64(i) * 3650 / count).toString(Qt::ISODate));
            q.addBindValue(kinds[rng.bounded(4)]);
            q.addBindValue(total);
            q.addBindValue(0.11 * total);
            q.addBindValue(0.05 * total);
            q.addBindValue(0.0);
            q.addBindValue(0.84 * total);
            if (!q.exec())
                qFatal("%s", qPrintable(q.lastError().text()));
        }
        db.exec("COMMIT");
        for (const QString &sql : indexes)
            db.exec(sql);
        db.exec("ANALYZE");
        db.exec("PRAGMA journal_mode=WAL");
    }
    QFile::rename(building, path);
    return path;
}


// The year the report benchmarks read: its filter, and the same bindings as
// the bare statement takes them.
inline const QDate YearStart(2024, 1, 1);
inline const QDate YearEnd(2024, 12, 31);

inline ReceiptList::Filter yearFilter()
{
    ReceiptList::Filter filter;
    filter.from = YearStart;
    filter.to = YearEnd;
    return filter;
}

inline QList<QPair<QByteArray, QByteArray>> yearBinds()
{
    return {{":DI", "2024-01-01"}, {":DF", "2024-12-31"}, {":SEC", "000000"}, {":Forn", "000000"}};
}
