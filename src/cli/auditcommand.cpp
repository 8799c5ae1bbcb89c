#include "cli/auditcommand.h"

#include "cli/clidatabase.h"
#include "cli/options.h"

#include "data/audit.h"
#include "data/dates.h"
#include "data/database.h"
#include "data/privatefile.h"

#include <QDir>
#include <QTextStream>

namespace {

// The chain of the whole trail, and the guard that keeps it: 0 when both
// are whole, 1 (the first fault named) otherwise.
int verifyTrail(const QString &database, QTextStream &out, QTextStream &err)
{
    const Database db = openForReading(Database::absoluteLocation(database));
    const Audit::Verification v = Audit::verify(db);
    const QStringList guard = db.auditGuardProblems();
    if (!v.whole()) {
        err << "auditoria: " << v.problem << '\n';
        err << v.chained << " linha(s) conferida(s) antes dela.\n";
    }
    if (!guard.isEmpty())
        err << "auditoria: a proteção da auditoria foi mexida (" << guard.join(QStringLiteral("; "))
            << "); o programa a refaz na próxima vez que abrir o banco para gravar.\n";
    if (!v.whole() || !guard.isEmpty())
        return 1;
    out << "Auditoria conferida: " << v.chained << " linha(s) encadeada(s), sem falta nem alteração";
    if (v.unchained > 0)
        out << "; " << v.unchained << " linha(s) anteriores à cadeia não são conferidas";
    out << ".\n";
    return 0;
}

} // namespace

int runAudit(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const QString database = cliOption(args, QStringLiteral("--database"));
    const QString csvPath = cliOption(args, QStringLiteral("--csv"));
    if (!database.isEmpty() && args.contains(QStringLiteral("--verificar")))
        return verifyTrail(database, out, err);
    if (database.isEmpty() || csvPath.isEmpty()) {
        err << "auditoria: informe --database ARQUIVO e --csv SAIDA [--de DD/MM/AAAA] [--ate DD/MM/AAAA] "
               "[--usuario NOME] [--acao TEXTO], ou --database ARQUIVO --verificar\n";
        return 2;
    }
    Audit::Filter filter;
    for (const auto &[option, date] : {std::pair{QStringLiteral("--de"), &filter.from}, {QStringLiteral("--ate"), &filter.to}}) {
        const QString typed = cliOption(args, option);
        if (typed.isEmpty())
            continue;
        *date = Dates::fromTyped(typed);
        if (!date->isValid()) {
            err << "auditoria: data inválida em " << option << " (DD/MM/AAAA)\n";
            return 2;
        }
    }
    if (filter.from.isValid() && filter.to.isValid() && filter.to < filter.from) {
        err << "auditoria: o período termina antes de começar\n";
        return 2;
    }
    filter.user = cliOption(args, QStringLiteral("--usuario"));
    filter.action = cliOption(args, QStringLiteral("--acao"));
    const Database db = openForReading(Database::absoluteLocation(database));
    if (isDatabaseOutput(QStringLiteral("auditoria"), csvPath, err))
        return 2;
    int lines = 0;
    PrivateFile::writeOutput(csvPath, [&](QIODevice &file) { lines = Audit::writeCsv(db, filter, file); });
    out << lines << " linha(s) gravadas em " << QDir::toNativeSeparators(csvPath) << '\n';
    return 0;
}
