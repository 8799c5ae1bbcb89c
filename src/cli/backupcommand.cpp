#include "cli/backupcommand.h"

#include "cli/options.h"

#include "data/audit.h"
#include "data/backup.h"
#include "data/database.h"
#include "data/privatefile.h"
#include "data/serverrestore.h"
#include "data/structurecheck.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace {

QString absolute(const QString &path)
{
    return Database::absoluteLocation(path);
}

} // namespace

int runBackup(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const QString path = cliOption(args, QStringLiteral("--database"));
    const QString folder = cliOption(args, QStringLiteral("--to"));
    if (path.isEmpty() || folder.isEmpty()) {
        err << "backup: informe --database ARQUIVO e --to PASTA [--criar-pasta] [--manter N]\n";
        return 2;
    }
    // Opened as it is: a copy changes nothing in the database, not even its structure.
    const Database db = Database::openExisting(absolute(path));
    if (db.isServer()) {
        // The server's own tool, into a file only its owner reads.
        if (!QFileInfo(absolute(folder)).isDir()
            && !(args.contains(QStringLiteral("--criar-pasta")) && PrivateFile::makeFolder(absolute(folder)))) {
            err << "backup: a pasta " << QDir::toNativeSeparators(absolute(folder))
                << " não existe; nada foi gravado. Para criá-la, use --criar-pasta.\n";
            return 2;
        }
        out << QDir::toNativeSeparators(ServerRestore::dump(db, absolute(folder), QDateTime::currentDateTime())) << '\n';
        return 0;
    }
    if (const QString reason = Backup::unsupportedReason(db); !reason.isEmpty()) {
        err << "backup: " << reason << '\n';
        return 2;
    }
    const bool create = args.contains(QStringLiteral("--criar-pasta"));
    int keep = 0;
    if (const QString n = cliOption(args, QStringLiteral("--manter")); !n.isEmpty() || args.contains(QStringLiteral("--manter"))) {
        bool ok = false;
        keep = n.toInt(&ok);
        if (!ok || keep < 1) {
            err << "backup: --manter pede um número de cópias (1 ou mais); nada foi gravado.\n";
            return 2;
        }
    }
    if (!create && !QFileInfo(absolute(folder)).isDir()) {
        err << "backup: a pasta " << QDir::toNativeSeparators(absolute(folder))
            << " não existe (um disco ou uma pasta da rede não montados?); nada foi gravado. Para criá-la, use "
               "--criar-pasta.\n";
        return 2;
    }
    const QString copy = Backup::write(db, absolute(folder), QDateTime::currentDateTime(),
                                       create ? Backup::MissingFolder::Create : Backup::MissingFolder::Refuse);
    out << QDir::toNativeSeparators(copy) << '\n';
    if (keep > 0) {
        for (const QString &name : Backup::keepNewest(absolute(folder), QFileInfo(absolute(path)).completeBaseName(), keep))
            out << "Cópia antiga apagada: " << name << '\n';
    }
    return 0;
}

int runRestore(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const QString path = cliOption(args, QStringLiteral("--database"));
    const QString copy = cliOption(args, QStringLiteral("--from"));
    const bool raise = args.contains(QStringLiteral("--acertar-contadores"));
    if (path.isEmpty() || (copy.isEmpty() == !raise)) {
        err << "restore: informe --database ARQUIVO e --from COPIA (ou, num servidor, --acertar-contadores)\n";
        return 2;
    }
    if (Database::isServerAddress(path)) {
        Database db = Database::openExisting(path);
        if (raise) {
            const QString code = ServerRestore::raiseCounters(db);
            out << (code.isEmpty() ? QStringLiteral("Os contadores já estavam certos; nada foi alterado.")
                                   : QStringLiteral("Contador de recibos acertado: o próximo recibo segue %1.").arg(code))
                << '\n';
            return 0;
        }
        const ServerRestore::Restored restored = ServerRestore::restore(db, absolute(copy));
        Database after = Database::openExisting(path);
        if (const QString problem = upgradeStructure(after); !problem.isEmpty()) {
            err << "restore: a cópia foi restaurada, mas " << problem << '\n';
            return 1;
        }
        Transaction tx(after);
        Audit::record(after, Audit::CopyRestored, {}, QFileInfo(copy).fileName(),
                      QStringLiteral("cópia %1 restaurada no servidor; contadores: %2")
                          .arg(QDir::toNativeSeparators(absolute(copy)), restored.counters.join(QStringLiteral(", "))));
        tx.commit();
        out << "Cópia restaurada em " << Database::shownAddress(path) << '\n';
        out << "Contadores: " << restored.counters.join(QStringLiteral(", ")) << '\n';
        return 0;
    }
    const Backup::Restored restored = Backup::restore(absolute(path), absolute(copy), QDateTime::currentDateTime());
    out << "Cópia restaurada em " << QDir::toNativeSeparators(absolute(path)) << '\n';
    if (const QString said = Backup::describe(restored); !said.isEmpty())
        out << said << '\n';
    return 0;
}
