#include "cli/copycommand.h"

#include "cli/clidatabase.h"
#include "cli/options.h"

#include "data/databasecopy.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

int runCopy(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const QString from = cliOption(args, QStringLiteral("--from"));
    const QString to = cliOption(args, QStringLiteral("--to"));
    if (from.isEmpty() || to.isEmpty()) {
        err << "copy: informe --from ARQUIVO.sqlite e --to postgresql://[usuario@][servidor][:porta]/banco\n";
        return 2;
    }
    if (!Database::isServerAddress(to)) {
        err << "copy: --to deve ser um endereço postgresql://…; a cópia leva o banco de um computador para o servidor\n";
        return 2;
    }
    if (Database::isServerAddress(from) || !QFileInfo::exists(from)) {
        err << "copy: arquivo não encontrado: " << QDir::toNativeSeparators(from) << '\n';
        return 2;
    }
    try {
        const Database source = openForCommand(QDir::current().absoluteFilePath(from));
        const Database target = Database::connect(to);
        const DatabaseCopy::Summary summary = DatabaseCopy::run(source, target);
        out << "Copiado para " << to << ":\n" << DatabaseCopy::report(summary);
        return 0;
    } catch (const DatabaseCopy::TargetNotEmpty &error) {
        err << "copy: " << error.message() << '\n';
        return 2;
    } catch (const DbError &error) {
        err << "copy: " << error.message() << '\n';
        if (!error.details().isEmpty())
            err << error.details() << '\n';
        return 1;
    }
}
