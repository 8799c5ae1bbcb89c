#include "batchstore.h"

#include "data/audit.h"
#include "data/database.h"
#include "data/query.h"
#include "data/strcon.h"

#include <QCryptographicHash>

namespace BatchStore {

namespace {
const QString TimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QDateTime readTime(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    return QDateTime::fromString(value.toString(), TimeFormat);
}
} // namespace

namespace {

QString finished(QCryptographicHash &hash, const QString &department, const QString &kind)
{
    hash.addData(QByteArrayView("\n--\n"));
    hash.addData(department.toUtf8());
    hash.addData(QByteArrayView("\n"));
    hash.addData(kind.toUtf8());
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace

QString fingerprint(QIODevice &csv, const QString &department, const QString &kind)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&csv);
    return finished(hash, department, kind);
}

QString fingerprint(const QByteArray &csv, const QString &department, const QString &kind)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(csv);
    return finished(hash, department, kind);
}

std::optional<Issued> find(const Database &db, const QString &fingerprint)
{
    db.lockKey(QStringLiteral("lote/") + fingerprint);
    Query q(db, QStringLiteral("SELECT Quando, Usuario, Recibos FROM tbLotes WHERE Impressao = :f"));
    q.bind("f", fingerprint).exec();
    if (!q.next())
        return std::nullopt;
    Issued issued{readTime(q.value(0)), q.value(1).toString(),
                  q.value(2).toString().split(u',', Qt::SkipEmptyParts)};
    q.finish();
    return issued;
}

void record(const Database &db, const QString &fingerprint, const QString &department, const QString &kind,
            const QStringList &codes, const std::optional<Issued> &previous)
{
    const QString now = QDateTime::currentDateTime().toString(TimeFormat);
    if (previous) {
        Query(db, QStringLiteral("UPDATE tbLotes SET Quando = :q, Usuario = :u, Recibos = :r WHERE Impressao = :f"))
            .bind("q", now)
            .bind("u", db.user().name)
            .bind("r", codes.join(u','))
            .bind("f", fingerprint)
            .exec();
        Audit::record(db, Audit::BatchIssuedAgain, QStringLiteral("tbLotes"), fingerprint.left(16),
                      QStringLiteral("emitido antes em %1 por %2: recibos %3; agora: recibos %4")
                          .arg(previous->when.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), previous->user,
                               ranges(previous->codes), ranges(codes)));
        return;
    }
    Query(db, QStringLiteral("INSERT INTO tbLotes (Impressao, Secretaria, Tipo, Quando, Usuario, Recibos) "
                             "VALUES (:f, :s, :t, :q, :u, :r)"))
        .bind("f", fingerprint)
        .bind("s", department)
        .bind("t", kind)
        .bind("q", now)
        .bind("u", db.user().name)
        .bind("r", codes.join(u','))
        .exec();
}

QString ranges(const QStringList &codes)
{
    return StrCon::CodeRanges(codes);
}

} // namespace BatchStore
