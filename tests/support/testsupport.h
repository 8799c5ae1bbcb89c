#pragma once

#include "data/database.h"
#include "data/prompter.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// The source tree (ZELVARIN_SOURCE_DIR); empty when the variable is unset,
// which a test that reads layouts or documents checks in initTestCase():
//     QVERIFY2(!sourceDir().isEmpty(), NoSourceDir);
QString sourceDir();
inline const char *const NoSourceDir = "ZELVARIN_SOURCE_DIR is not set, so the layouts and documents of the source "
                                       "tree cannot be found: run the test through ctest, or set ZELVARIN_SOURCE_DIR "
                                       "to the source tree and ZELVARIN_BINARY_DIR to the build tree";

// Suites registered for both engines run a second time with
// ZELVARIN_TEST_ENGINE=postgresql, on the throwaway server named by
// ZELVARIN_TEST_POSTGRES (scripts/with-postgres.sh starts it).
bool onServer();

// Built with AddressSanitizer: freed memory is held back in quarantine, so
// peak memory says nothing about what the program keeps.
constexpr bool underAddressSanitizer()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return false;
#endif
}
// A new empty database on that server (its address); dropped by
// dropServerDatabase or when the server goes away.
QString newServerDatabase();
void dropServerDatabase(const QString &address);

// A new database (initial contents included): a file in a temporary folder,
// or a new database on the test server.
struct TempDatabase
{
    TempDatabase();
    ~TempDatabase();
    QTemporaryDir dir;
    QString path; // the file or the server address
    std::unique_ptr<Database> db;
    // A second connection to the same database.
    Database reopen() const { return Database::openExisting(path); }
};

// Switches off every IRRF rule added on top of the table and the INSS and
// dependant deductions (month INSS, simplified discount, 2026 reduction,
// minimum): the computation of a database without them.
void switchOffTaxRules(const Database &db);

// "Name=value ..." into every rule set of tbVigencias (Inss, Dep, InssMes, ...).
void setTaxParameters(const Database &db, const QString &assignments);

// Only the latest rule set is kept, in force for every date.
void useOneRuleSet(const Database &db);

// Result column names as the engine gives them: the server writes them in
// lower case (fields are found by name in any case).
QStringList resultNames(QStringList names);

// A trigger that refuses every `event` (UPDATE, DELETE) on `table` with
// `message`, as an office's own rule written into the database would.
void refuseInDatabase(const Database &db, const QString &table, const QString &event, const QString &message);

// Records each box and answers from a queue (default: Yes / OK).
class ScriptedPrompter : public Prompter
{
public:
    struct Box
    {
        QString caption;
        QString text;
        Icon icon;
        Buttons buttons;
        QString details{}; // the technical text of an error
    };
    QList<Box> boxes;
    QList<int> answers;
    QList<QString> inputs; // answers of inputQuery; empty queue = abandoned
    QList<QString> prompts;

    int showBox(const QString &caption, const QString &text, Icon icon, Buttons buttons) override;
    bool inputQuery(const QString &caption, const QString &prompt, QString &value) override;
    using Prompter::showError;
    void showError(const QString &text, const QString &details) override;

    QStringList texts() const;
    QString lastText() const { return boxes.isEmpty() ? QString() : boxes.last().text; }
};
