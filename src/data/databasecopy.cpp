#include "databasecopy.h"

#include "database.h"
#include "dialect.h"
#include "money.h"
#include "textcheck.h"

#include <cmath>

#include <QDateTime>
#include "table.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace DatabaseCopy {

namespace {

const char *const Tables[] = {"tbCod",       "tbIR",      "tbVigencias", "tbFontes",  "tbEventos",   "tbuser",
                              "tbControles", "tbSec",     "tbForn",      "tbServicos", "tbRecibos", "tbAuditoria",
                              "tbLotes"};
constexpr int RowsPerInsert = 100;

enum class Kind { Text, Integer, Money, Rate, Time };

struct Column
{
    QString name;
    Kind kind = Kind::Text;
    qint64 sourceCents = 0; // money columns: the file's sum
};

Kind kindOf(const QString &table, const QString &column, const QString &declared)
{
    if (declared.compare(u"INTEGER", Qt::CaseInsensitive) == 0)
        return Kind::Integer;
    if (declared.startsWith(u"TIMESTAMP", Qt::CaseInsensitive))
        return Kind::Time;
    if (declared.compare(u"REAL", Qt::CaseInsensitive) == 0)
        return Dialect::of(Engine::PostgreSQL).columnType(table, column, declared) == QStringLiteral("NUMERIC(15,2)")
            ? Kind::Money
            : Kind::Rate;
    return Kind::Text;
}

[[noreturn]] void refuse(const QString &table, qint64 rowid, const QString &column, const QVariant &value)
{
    throw DbError(QStringLiteral("A tabela %1 (linha %2) tem em %3 o valor \"%4\", que não é um número finito; "
                                 "corrija-o no programa e copie de novo. Nada foi copiado.")
                      .arg(table)
                      .arg(rowid)
                      .arg(column, TextCheck::quoted(value.toString())));
}

// A value of the file as the server column takes it.
QVariant converted(Column &c, const QVariant &value, const QString &table, qint64 rowid)
{
    if (value.isNull())
        return value;
    if (c.kind == Kind::Text || c.kind == Kind::Time) {
        const QString text = value.toString();
        if (text.contains(QChar(0)))
            throw DbError(QStringLiteral("A tabela %1 (linha %2) tem em %3 um caractere NUL, que o servidor não guarda; "
                                         "corrija o texto no programa e copie de novo. Nada foi copiado.")
                              .arg(table)
                              .arg(rowid)
                              .arg(c.name));
        return text;
    }
    if (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())
        return QVariant(); // an emptied number field
    bool ok = false;
    const double number = value.typeId() == QMetaType::Double ? value.toDouble() : value.toString().trimmed().toDouble(&ok);
    if (value.typeId() == QMetaType::Double)
        ok = true;
    if (!ok || !std::isfinite(number)) // nan and inf would arrive as 0.00
        refuse(table, rowid, c.name, value);
    switch (c.kind) {
    case Kind::Integer:
        if (number != qint64(number))
            refuse(table, rowid, c.name, value);
        return qint64(number);
    case Kind::Money: {
        if (!isHoldableAmount(number))
            throw DbError(QStringLiteral("A tabela %1 (linha %2) tem em %3 o valor %4, acima de R$ 999.999.999,99 (o maior "
                                         "que um recibo escreve por extenso); corrija-o no programa e copie de novo. "
                                         "Nada foi copiado.")
                              .arg(table)
                              .arg(rowid)
                              .arg(c.name, QString::number(number, 'f', 2)));
        const Money amount = Money::fromReais(number);
        c.sourceCents += amount.cents();
        return MoneyFormat::plain(amount);
    }
    case Kind::Rate:
    case Kind::Text:
    case Kind::Time:
        break;
    }
    return QString::number(number, 'g', 15);
}

QSqlQuery prepare(const Database &to, const QString &table, const QList<Column> &columns, int rows)
{
    QStringList names;
    for (const Column &c : columns)
        names << c.name;
    names << QStringLiteral("rowid");
    const QString one = u'(' + QStringList(names.size(), QStringLiteral("?")).join(u',') + u')';
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                            .arg(table, names.join(QStringLiteral(", ")), QStringList(rows, one).join(u','));
    QSqlQuery insert(to.connection());
    if (!insert.prepare(TableNames::translateSql(to, sql)))
        throw DbError::fromQuery(insert, sql);
    return insert;
}

Table copyTable(const Database &from, const Database &to, const QString &table, QList<Column> &columns)
{
    QStringList sourceColumns;
    for (const Column &c : columns)
        sourceColumns << c.name;
    QSqlQuery read(from.connection());
    read.setForwardOnly(true);
    const QString select = QStringLiteral("SELECT rowid, %1 FROM %2 ORDER BY rowid").arg(sourceColumns.join(u','), table);
    if (!read.exec(select))
        throw DbError::fromQuery(read, select);

    Table copied{table, 0};
    QSqlQuery full = prepare(to, table, columns, RowsPerInsert);
    QVariantList pending;
    int pendingRows = 0;
    auto flush = [&](QSqlQuery &insert) {
        for (const QVariant &v : std::as_const(pending))
            insert.addBindValue(v);
        if (!insert.exec())
            throw DbError::fromQuery(insert);
        pending.clear();
        pendingRows = 0;
    };
    while (read.next()) {
        const qint64 rowid = read.value(0).toLongLong();
        for (int i = 0; i < columns.size(); ++i)
            pending << converted(columns[i], read.value(i + 1), table, rowid);
        pending << rowid;
        ++copied.rows;
        if (++pendingRows == RowsPerInsert)
            flush(full);
    }
    if (pendingRows > 0) {
        QSqlQuery rest = prepare(to, table, columns, pendingRows);
        flush(rest);
    }
    return copied;
}

QVariant scalar(const Database &db, const QString &sql)
{
    QSqlQuery q(db.connection());
    if (!q.exec(TableNames::translateSql(db, sql)) || !q.next())
        throw DbError::fromQuery(q, sql);
    return q.value(0);
}

// The file's value and the server's say the same: the server is compared
// with the file, never with what was sent.
bool sameValue(Kind kind, const QVariant &file, const QVariant &server)
{
    const bool emptyFile = file.isNull() || (kind != Kind::Text && file.typeId() == QMetaType::QString
                                             && file.toString().trimmed().isEmpty());
    if (emptyFile || server.isNull())
        return emptyFile && server.isNull();
    switch (kind) {
    case Kind::Text:
        return file.toString() == server.toString();
    case Kind::Time:
        return QDateTime::fromString(file.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss")) == server.toDateTime();
    case Kind::Integer:
        return qint64(file.toDouble()) == server.toLongLong() && double(qint64(file.toDouble())) == file.toDouble();
    case Kind::Money: {
        Money onServer;
        const double reais = file.toDouble();
        return std::isfinite(reais) && Money::parse(server.toString(), &onServer)
            && onServer.cents() == Money::fromReais(reais).cents();
    }
    case Kind::Rate: {
        const double a = file.toDouble();
        const double b = server.toString().toDouble();
        return std::isfinite(a) && std::abs(a - b) <= 5e-7 * std::max(1.0, std::abs(a));
    }
    }
    return false;
}

void compareRows(const Database &from, const Database &to, const QString &table, const QList<Column> &columns)
{
    QStringList names;
    for (const Column &c : columns)
        names << c.name;
    const QString select = QStringLiteral("SELECT rowid, %1 FROM %2 ORDER BY rowid").arg(names.join(u','), table);
    QSqlQuery file(from.connection());
    file.setForwardOnly(true);
    QSqlQuery server(to.connection());
    server.setForwardOnly(true);
    if (!file.exec(select))
        throw DbError::fromQuery(file, select);
    if (!server.exec(TableNames::translateSql(to, select)))
        throw DbError::fromQuery(server, select);
    while (file.next()) {
        if (!server.next() || server.value(0).toLongLong() != file.value(0).toLongLong())
            throw DbError(QStringLiteral("A conferência falhou: a linha %1 de %2 não está no servidor. Nada foi copiado.")
                              .arg(file.value(0).toLongLong())
                              .arg(table));
        for (int i = 0; i < columns.size(); ++i) {
            if (!sameValue(columns[i].kind, file.value(i + 1), server.value(i + 1)))
                throw DbError(QStringLiteral("A conferência falhou: %1.%2 da linha %3 é \"%4\" no arquivo e \"%5\" no "
                                             "servidor. Nada foi copiado.")
                                  .arg(table, columns[i].name)
                                  .arg(file.value(0).toLongLong())
                                  .arg(TextCheck::quoted(file.value(i + 1).toString()),
                                       TextCheck::quoted(server.value(i + 1).toString())));
        }
    }
}

void check(const Database &to, const Table &copied, const QList<Column> &columns)
{
    const qint64 rows = scalar(to, QStringLiteral("SELECT count(*) FROM %1").arg(copied.name)).toLongLong();
    if (rows != copied.rows)
        throw DbError(QStringLiteral("A conferência falhou: %1 tem %2 linhas no arquivo e %3 no servidor. Nada foi "
                                     "copiado.")
                          .arg(copied.name)
                          .arg(copied.rows)
                          .arg(rows));
    for (const Column &c : columns) {
        if (c.kind != Kind::Money)
            continue;
        const QString sum =
            scalar(to, QStringLiteral("SELECT CAST(COALESCE(sum(%1), 0) AS TEXT) FROM %2").arg(c.name, copied.name))
                .toString();
        Money onServer;
        if (!Money::parse(sum, &onServer) || onServer.cents() != c.sourceCents)
            throw DbError(QStringLiteral("A conferência falhou: a soma de %1.%2 é %3 no arquivo e %4 no servidor. Nada "
                                         "foi copiado.")
                              .arg(copied.name, c.name, MoneyFormat::plain(Money::fromCents(c.sourceCents)), sum));
    }
}

} // namespace

Summary run(const Database &from, const Database &to)
{
    if (to.dialect().isFile())
        throw DbError(QStringLiteral("O destino da cópia deve ser um banco de dados PostgreSQL (postgresql://…)."));
    Summary summary;
    Transaction tx(to);
    to.lockKey(QStringLiteral("zelvarin-schema"));
    if (to.hasTables())
        throw TargetNotEmpty(QStringLiteral("O banco de dados %1 já contém as tabelas do programa; a cópia vai só para "
                                            "um banco vazio. Nada foi copiado.")
                                 .arg(Database::shownAddress(to.path())));
    // Not even another program's tables: the office's data goes to a
    // database of its own.
    QSqlQuery objects(to.connection());
    if (!to.run(objects, Dialect::objectCountStatement()) || !objects.next())
        throw DbError::fromQuery(objects);
    if (const qint64 n = objects.value(0).toLongLong(); n > 0)
        throw TargetNotEmpty(QStringLiteral("O banco de dados %1 não está vazio (tem %2 tabela(s), visão(ões), "
                                            "sequência(s) ou função(ões)); a cópia vai só para um banco vazio, criado "
                                            "para o programa. Nada foi copiado.")
                                 .arg(Database::shownAddress(to.path()))
                                 .arg(n));
    objects.finish();
    to.createTables(false);
    for (const char *name : Tables) {
        const QString table = QString::fromLatin1(name);
        QHash<QString, QString> declared; // the file's columns, lower case -> declared type
        for (const auto &c : TableNames::columns(from, table))
            declared.insert(c.name.toLower(), c.type);
        if (declared.isEmpty())
            throw DbError(QStringLiteral("Tabela não encontrada no arquivo: %1").arg(table));
        QList<Column> columns;
        for (const auto &c : TableNames::columns(to, table)) {
            const auto it = declared.constFind(c.name.toLower());
            if (it != declared.cend()) // a column the file lacks keeps the server's empty value
                columns << Column{c.name, kindOf(table, c.name, c.type.isEmpty() ? *it : c.type)};
        }
        const Table copied = copyTable(from, to, table, columns);
        check(to, copied, columns);
        compareRows(from, to, table, columns);
        summary.tables << copied;
        if (table == QStringLiteral("tbRecibos")) {
            for (const Column &c : std::as_const(columns))
                if (c.name.compare(u"Total", Qt::CaseInsensitive) == 0)
                    summary.receiptsTotalCents = c.sourceCents;
        }
        // New rows continue after the copied ones.
        scalar(to, QStringLiteral("SELECT COALESCE(setval(pg_get_serial_sequence('%1', 'rowid'), max(rowid)), 0) FROM %2")
                       .arg(table.toLower(), table));
    }
    for (const char *keyed : {"tbuser", "tbauditoria"})
        scalar(to, QStringLiteral("SELECT COALESCE(setval(pg_get_serial_sequence('%1', 'cod'), max(Cod)), 0) FROM %1")
                       .arg(QLatin1String(keyed)));
    tx.commit();
    // The planner's statistics for the program's tables, before the first
    // report (a bare ANALYZE would also visit, and warn about, every table the
    // role may not read).
    for (const Table &copied : std::as_const(summary.tables))
        to.exec(QStringLiteral("ANALYZE %1").arg(copied.name));
    return summary;
}

QString report(const Summary &summary)
{
    QString out;
    for (const Table &t : summary.tables)
        out += QStringLiteral("  %1 %2 registros\n").arg(t.name + u':', -13).arg(t.rows);
    out += QStringLiteral("Total dos recibos: %1\n").arg(MoneyFormat::plain(Money::fromCents(summary.receiptsTotalCents)));
    out += QStringLiteral("Conferido: as contagens e as somas em reais são iguais às do arquivo.\n");
    return out;
}

} // namespace DatabaseCopy
