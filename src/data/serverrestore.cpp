#include "serverrestore.h"

#include "audit.h"
#include "database.h"
#include "dberror.h"
#include "privatefile.h"
#include "query.h"
#include "strcon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

namespace ServerRestore {

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Runs one of the server's tools; throws DbError with what it said.
void run(const QString &program, const QStringList &args, const QString &what)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, args);
    if (!tool.waitForStarted(30000))
        throw DbError(QStringLiteral("%1: não foi possível executar %2 (%3). Instale o cliente do PostgreSQL "
                                     "(postgresql-client). Nada foi alterado.")
                          .arg(what, program, tool.errorString()));
    tool.waitForFinished(-1);
    const QString said = QString::fromLocal8Bit(tool.readAll()).trimmed();
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        throw DbError(QStringLiteral("%1: %2 falhou. Nada foi alterado.").arg(what, program), DbError::Kind::Other,
                      said);
}

// The database's name in its address (for the dump's file name).
QString databaseName(const QString &address)
{
    const QString name = QUrl(address).path().section(u'/', -1);
    return name.isEmpty() ? QStringLiteral("recibos") : name;
}

// What is read before the dump's contents go in, in the same transaction
// with the counters locked: the highest code of each counter (its value and
// the codes the tables and the batches hold), the batches and the trail.
const char *const Before = R"(
LOCK TABLE tbcod IN EXCLUSIVE MODE;
CREATE TEMP TABLE zelvarin_antes (contador TEXT, maior INTEGER);
CREATE TEMP TABLE zelvarin_lotes AS SELECT impressao, secretaria, tipo, quando, usuario, recibos FROM tblotes;
CREATE TEMP TABLE zelvarin_auditoria AS
  SELECT quando, usuario, estacao, acao, tabela, registro, detalhe FROM tbauditoria;
)";

// The highest code a counter stands for: its value and every code it gave.
QString highestStatement(const char *counter, std::initializer_list<std::pair<const char *, const char *>> codes,
                         bool batches)
{
    QStringList parts{QStringLiteral("(SELECT CASE WHEN %1 ~ '^[0-9]+$' THEN CAST(%1 AS INTEGER) ELSE 0 END FROM "
                                     "tbcod ORDER BY rowid LIMIT 1)")
                          .arg(QLatin1String(counter))};
    for (const auto &[table, column] : codes)
        parts << QStringLiteral("(SELECT COALESCE(max(CAST(%2 AS INTEGER)), 0) FROM %1 WHERE %2 ~ '^[0-9]+$')")
                     .arg(QLatin1String(table), QLatin1String(column));
    if (batches)
        parts << QStringLiteral("(SELECT COALESCE(max(CAST(m[1] AS INTEGER)), 0) FROM tblotes, "
                                "regexp_matches(COALESCE(recibos, ''), '([0-9]{6})', 'g') AS m)");
    return QStringLiteral("GREATEST(%1)").arg(parts.join(QStringLiteral(", ")));
}

struct Counter
{
    const char *name;
    std::initializer_list<std::pair<const char *, const char *>> codes;
    bool batches;
};
const Counter Counters[] = {
    {"forn", {{"tbforn", "codigo"}}, false},
    {"sec", {{"tbsec", "cod"}, {"tbcontroles", "cod"}}, false},
    {"rec", {{"tbrecibos", "cod"}}, true},
    {"serv", {{"tbservicos", "doc"}}, false},
    {"tbir", {{"tbir", "cod"}}, false},
};

QString beforeStatements()
{
    QString sql = QString::fromLatin1(Before);
    for (const Counter &c : Counters)
        sql += QStringLiteral("INSERT INTO zelvarin_antes VALUES ('%1', %2);\n")
                   .arg(QLatin1String(c.name), highestStatement(c.name, c.codes, c.batches));
    return sql;
}

// After the dump's contents: every counter past what either side issued,
// the batches and the trail's lines the dump lacks.
QString afterStatements()
{
    QString sql = QStringLiteral("RESET search_path;\n");
    for (const Counter &c : Counters) {
        sql += QStringLiteral("UPDATE tbcod SET %1 = lpad(CAST(GREATEST(%2, (SELECT maior FROM pg_temp.zelvarin_antes "
                              "WHERE contador = '%1')) AS VARCHAR), 6, '0') WHERE rowid = (SELECT min(rowid) FROM "
                              "tbcod);\n")
                   .arg(QLatin1String(c.name), highestStatement(c.name, c.codes, c.batches));
    }
    sql += QStringLiteral(
        "INSERT INTO tblotes (impressao, secretaria, tipo, quando, usuario, recibos) "
        "SELECT impressao, secretaria, tipo, quando, usuario, recibos FROM pg_temp.zelvarin_lotes m "
        "WHERE NOT EXISTS (SELECT 1 FROM tblotes l WHERE l.impressao = m.impressao);\n"
        "INSERT INTO tbauditoria (quando, usuario, estacao, acao, tabela, registro, detalhe) "
        "SELECT quando, usuario, estacao, acao, tabela, registro, detalhe FROM pg_temp.zelvarin_auditoria a "
        "WHERE NOT EXISTS (SELECT 1 FROM tbauditoria m WHERE m.quando IS NOT DISTINCT FROM a.quando AND m.usuario IS "
        "NOT DISTINCT FROM a.usuario AND m.estacao IS NOT DISTINCT FROM a.estacao AND m.acao IS NOT DISTINCT FROM "
        "a.acao AND m.tabela IS NOT DISTINCT FROM a.tabela AND m.registro IS NOT DISTINCT FROM a.registro AND "
        "m.detalhe IS NOT DISTINCT FROM a.detalhe);\n");
    return sql;
}

qint64 codeValue(const QVariant &v)
{
    bool ok = false;
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

// The receipts' counter and the highest receipt code the database names.
std::pair<qint64, qint64> receiptCodes(const Database &db)
{
    const qint64 counter = codeValue(Query(db, QStringLiteral("SELECT Rec FROM tbCod ORDER BY rowid LIMIT 1")).scalar());
    // Codes are six digits: the greatest text is the greatest number.
    qint64 highest = codeValue(Query(db, QStringLiteral("SELECT max(Cod) FROM tbRecibos")).scalar());
    static const QRegularExpression code(QStringLiteral("\\d{6}"));
    Query batches(db, QStringLiteral("SELECT Recibos FROM tbLotes"));
    batches.exec();
    while (batches.next()) {
        for (const auto &m : code.globalMatch(batches.value(0).toString()))
            highest = std::max(highest, m.captured(0).toLongLong());
    }
    return {counter, highest};
}

QString padded(qint64 n)
{
    return StrCon::padded(QString::number(n), -6, u'0');
}

} // namespace

QString dump(const Database &db, const QString &folder, const QDateTime &when)
{
    if (!db.isServer())
        throw DbError(QStringLiteral("Só um banco num servidor é copiado com pg_dump."));
    const QString target = QDir(folder).filePath(QStringLiteral("%1-%2.dump")
                                                     .arg(databaseName(db.path()), when.toString(QStringLiteral("yyyy-MM-dd-HHmmss"))));
    const QString failure = QStringLiteral("Não foi possível gravar a cópia em %1: %2");
    // Made 0600 before pg_dump writes into it (it keeps the mode of a file
    // that exists), then named once complete.
    const QString partial = PrivateFile::createBeside(target, failure);
    try {
        run(QStringLiteral("pg_dump"), {QStringLiteral("--format=custom"), QStringLiteral("--file=") + partial,
                                        QStringLiteral("--dbname=") + db.path()},
            QStringLiteral("Cópia do banco %1").arg(Database::shownAddress(db.path())));
        PrivateFile::syncToDisk(partial);
        if (!PrivateFile::moveIntoPlace(partial, target, failure))
            throw DbError(QStringLiteral("A cópia %1 já existe; nada foi gravado.").arg(native(target)));
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
    return target;
}

Restored restore(const Database &db, const QString &dumpPath)
{
    if (!db.isServer())
        throw DbError(QStringLiteral("Uma cópia do pg_dump só é restaurada num banco de um servidor."));
    QFile file(dumpPath);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("Não foi possível ler a cópia %1: %2. Nada foi alterado.")
                          .arg(native(dumpPath), file.errorString()));
    if (file.read(5) != "PGDMP")
        throw DbError(QStringLiteral("%1 não é uma cópia do pg_dump no formato próprio (pg_dump -Fc, ou "
                                     "zelvarin-cli backup). Nada foi alterado.")
                          .arg(native(dumpPath)));
    file.close();
    const QString what = QStringLiteral("Restauração de %1").arg(native(dumpPath));
    QTemporaryDir work;
    if (!work.isValid())
        throw DbError(QStringLiteral("%1: não foi possível criar uma pasta temporária. Nada foi alterado.").arg(what));
    // The dump as statements, then run with what comes before and after it
    // in one transaction: the database is the old one or the restored one.
    const QString statements = work.filePath(QStringLiteral("copia.sql"));
    run(QStringLiteral("pg_restore"),
        {QStringLiteral("--clean"), QStringLiteral("--if-exists"), QStringLiteral("--no-owner"),
         QStringLiteral("--no-privileges"), QStringLiteral("--file=") + statements, dumpPath},
        what);
    const QString whole = work.filePath(QStringLiteral("restauracao.sql"));
    {
        QFile out(whole);
        QFile in(statements);
        if (!out.open(QIODevice::WriteOnly) || !in.open(QIODevice::ReadOnly))
            throw DbError(QStringLiteral("%1: não foi possível preparar os comandos. Nada foi alterado.").arg(what));
        out.write(beforeStatements().toUtf8());
        while (!in.atEnd())
            out.write(in.read(1 << 20));
        out.write("\n");
        out.write(afterStatements().toUtf8());
        if (!out.flush())
            throw DbError(QStringLiteral("%1: não foi possível preparar os comandos (disco cheio?). Nada foi alterado.")
                              .arg(what),
                          DbError::Kind::Storage);
    }
    run(QStringLiteral("psql"),
        {QStringLiteral("--no-psqlrc"), QStringLiteral("--quiet"), QStringLiteral("--single-transaction"),
         QStringLiteral("--set=ON_ERROR_STOP=1"), QStringLiteral("--file=") + whole,
         QStringLiteral("--dbname=") + db.path()},
        what);
    Restored restored;
    Query counters(db, QStringLiteral("SELECT Forn, Sec, Rec, Serv, tbir FROM tbCod ORDER BY rowid LIMIT 1"));
    counters.exec();
    if (counters.next()) {
        const char *names[] = {"Forn", "Sec", "Rec", "Serv", "tbir"};
        for (int i = 0; i < 5; ++i)
            restored.counters << QStringLiteral("%1 %2").arg(QLatin1String(names[i]), counters.value(i).toString().trimmed());
    }
    return restored;
}

QString countersBehind(const Database &db)
{
    const auto [counter, highest] = receiptCodes(db);
    if (highest <= counter)
        return {};
    return QStringLiteral("O contador de recibos está em %1, mas o recibo %2 já foi emitido (nos recibos ou num lote "
                          "registrado): o banco foi restaurado por fora do programa, e o próximo recibo repetiria um "
                          "número. Nada foi alterado. Para continuar, um administrador roda:\n"
                          "    zelvarin-cli restore --database ENDEREÇO --acertar-contadores\n"
                          "(ou restaura a cópia com zelvarin-cli restore --database ENDEREÇO --from COPIA).")
        .arg(padded(counter), padded(highest));
}

QString raiseCounters(const Database &db)
{
    Transaction tx(db);
    db.lockKey(QStringLiteral("zelvarin-contadores"));
    const auto [counter, highest] = receiptCodes(db);
    if (highest <= counter)
        return {};
    const QString code = padded(highest);
    Query(db, QStringLiteral("UPDATE tbCod SET Rec = :c WHERE rowid = (SELECT min(rowid) FROM tbCod)")).bind("c", code).exec();
    Audit::record(db, Audit::CopyRestored, QStringLiteral("tbCod"), QStringLiteral("Rec"),
                  QStringLiteral("contador de recibos acertado de %1 para %2 (restauração feita por fora do programa)")
                      .arg(padded(counter), code));
    tx.commit();
    return code;
}

} // namespace ServerRestore
