#include "cli/clidatabase.h"

#include "data/dberror.h"
#include "data/structurecheck.h"

#include <QDir>
#include <QTextStream>

Database openForCommand(const QString &path)
{
    Database db = Database::openExisting(path);
    const QString problem = upgradeStructure(db);
    if (!problem.isEmpty())
        throw DbError(problem);
    return db;
}

Database openForReading(const QString &path)
{
    return Database::openReadOnly(path);
}

bool isDatabaseOutput(const QString &command, const QString &output, QTextStream &err)
{
    if (output.isEmpty() || !Database::isDatabaseFile(output))
        return false;
    err << command << ": " << QDir::toNativeSeparators(output)
        << " é o banco de dados; escolha outro arquivo de saída. Nada foi gravado.\n";
    return true;
}
