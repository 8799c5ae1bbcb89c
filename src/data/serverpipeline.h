#pragma once

#include <QByteArray>
#include <QHash>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QVariant>

#include <deque>
#include <vector>

class Database;
struct pg_conn;
struct pg_result;

// Statements run on a PostgreSQL server through its C library, on the
// database's own connection: the same session and transaction as every other
// statement of the program. Each statement is prepared on the server once per
// connection and its values travel as parameters, never written into its
// text; the runs queued between two sync() calls go out together and the
// server answers them all in one round trip, in order.
class ServerPipeline
{
public:
    // A statement as the program writes it, with named parameters (":cod");
    // Dialect::translate makes it the server's.
    class Statement
    {
    public:
        Statement(const Database &db, const QString &sql);
        // The position of a parameter by name (without ':', any case); -1
        // when the statement has none of that name.
        int position(QLatin1StringView name) const;
        QString text() const { return QString::fromUtf8(m_sql); }

    private:
        friend class ServerPipeline;
        QList<QByteArray> m_names; // filled as m_sql is made
        QByteArray m_sql;          // with $1, $2…
        QByteArray m_name;         // the server's name for it
    };

    // The values of one run, by parameter name; those not set are NULL.
    class Run
    {
    public:
        Run &bind(QLatin1StringView name, const QVariant &value);

    private:
        friend class ServerPipeline;
        const Statement *m_statement = nullptr; // none: m_plain
        QByteArray m_plain;
        std::vector<QByteArray> m_values;
        std::vector<bool> m_set;
    };

    explicit ServerPipeline(const Database &db);
    ~ServerPipeline();
    ServerPipeline(const ServerPipeline &) = delete;
    ServerPipeline &operator=(const ServerPipeline &) = delete;

    // Queues a run of `statement` (which must outlive the next sync());
    // returns its values to bind and, through `index`, its place among the
    // results of the next sync().
    Run &queue(const Statement &statement, int *index = nullptr);
    // Queues a statement without parameters given as text (BEGIN, COMMIT).
    void queueText(const QString &sql, int *index = nullptr);
    int queued() const { return int(m_runs.size()); }

    // Sends every queued run and reads every answer: one round trip. Throws
    // DbError for the first run that failed (the runs after it in the same
    // round were not run); the connection is idle again either way.
    void sync();

    // Rows and values of the run at `index` of the last sync(); a NULL is a
    // null QVariant, anything else its text.
    int rows(int index) const;
    QVariant value(int index, int row, int column) const;
    QByteArray text(int index, int row, int column) const;

    // A value as the server reads it as a parameter (text); a null QVariant
    // is NULL.
    static bool toParameter(const QVariant &value, QByteArray &out);

private:
    pg_conn *connection();
    void clearResults();

    const Database &m_db;
    pg_conn *m_conn = nullptr;
    int m_generation = -1;
    QString m_connectionName;
    std::deque<Run> m_runs;
    std::vector<pg_result *> m_results;
};
