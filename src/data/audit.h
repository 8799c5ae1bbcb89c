#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "data/serverpipeline.h"

#include <memory>

class Database;
class QIODevice;
class Query;

// The audit trail: who did what, when and from which computer, one line of
// tbAuditoria per change, written in the change's own transaction so that
// both are stored or neither. The database refuses to change or delete a
// line (Dialect::auditGuard).
namespace Audit {

// Acao
inline const QString ReceiptIssued = QStringLiteral("Recibo emitido");
inline const QString ReceiptReprinted = QStringLiteral("Recibo reimpresso");
inline const QString ReceiptDeleted = QStringLiteral("Recibo excluído");
inline const QString BatchIssuedAgain = QStringLiteral("Lote emitido novamente");
inline const QString RecordInserted = QStringLiteral("Registro incluído");
inline const QString RecordChanged = QStringLiteral("Registro alterado");
inline const QString RecordDeleted = QStringLiteral("Registro excluído");
inline const QString TaxRulesChanged = QStringLiteral("Regras de impostos alteradas");
inline const QString UserInserted = QStringLiteral("Usuário incluído");
inline const QString UserChanged = QStringLiteral("Usuário alterado");
inline const QString UserDeleted = QStringLiteral("Usuário excluído");
inline const QString CopyRestored = QStringLiteral("Cópia restaurada");
inline const QString Imported = QStringLiteral("Importação");
inline const QString LoginRefused = QStringLiteral("Entrada recusada");
inline const QString SettingsChanged = QStringLiteral("Configuração alterada");
inline const QString PasswordChanged = QStringLiteral("Senha trocada");
inline const QString AuditGuardRestored = QStringLiteral("Proteção da auditoria refeita");

// Every action, in the order the window offers them.
QStringList actions();

// Writes lines for the user working on a database (Database::user()), its
// statement prepared once.
class Writer
{
public:
    explicit Writer(const Database &db);
    ~Writer();
    // One line, inside the caller's transaction when there is one.
    void add(const QString &action, const QString &table, const QString &key, const QString &detail);
    // The same line queued on a server's pipeline, stored when it next syncs.
    void queue(ServerPipeline &pipeline, const QString &action, const QString &table, const QString &key,
               const QString &detail);

private:
    const Database &m_db;
    std::unique_ptr<Query> m_insert;
    std::unique_ptr<Query> m_last; // the chain's last link (SQLite)
    std::unique_ptr<ServerPipeline::Statement> m_serverInsert;
};

// One line with a writer of its own.
void record(const Database &db, const QString &action, const QString &table, const QString &key,
            const QString &detail);

// "NAME=value; NAME=value" of the fields given, empty values left out;
// dates as dd/mm/yyyy, numbers as stored.
QString describe(const QList<QPair<QString, QVariant>> &fields);
// "NAME: old → new; ..." of the fields that differ.
QString describeChanges(const QStringList &names, const QVariantList &before, const QVariantList &after);

struct Entry
{
    QDateTime when;
    QString user;
    QString station;
    QString action;
    QString table;
    QString key;
    QString detail;
};

struct Filter
{
    QDate from; // null: from the first line
    QDate to;   // null: to the last
    QString user;   // empty: anyone
    QString action; // empty: every action
};

// Lines in the order written; throws DbError.
QList<Entry> list(const Database &db, const Filter &filter);
// The users named in the trail, in order.
QStringList users(const Database &db);

// The lines as CSV (UTF-8, ';'), header
// "quando;usuario;estacao;acao;tabela;registro;detalhe;sequencia;hash".
// Returns the number of lines. Throws DbError.
int writeCsv(const Database &db, const Filter &filter, QIODevice &out);

// The chain: a line's Hash, SHA-256 in hex over the previous line's Hash and
// the line's Seq and columns, each after a unit separator (0x1F), Quando as
// YYYY-MM-DD HH:MM:SS and an empty text for NULL. A server's trigger
// computes the same (Dialect::auditGuardBody).
QString chainHash(const QString &previous, qint64 seq, const QString &when, const QString &user, const QString &station,
                  const QString &action, const QString &table, const QString &key, const QString &detail);

struct Verification
{
    qint64 chained = 0;   // lines in the chain (numbered 1 to chained when whole)
    qint64 unchained = 0; // lines written before the chain existed
    // The first fault: a line missing, changed, or written outside the
    // chain; empty when the chain is whole.
    QString problem;
    bool whole() const { return problem.isEmpty(); }
};
// Reads the whole trail and checks its chain. Throws DbError.
Verification verify(const Database &db);

} // namespace Audit
