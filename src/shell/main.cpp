#include "data/database.h"
#include "data/dberror.h"
#include "data/ui/messageboxprompter.h"
#include "data/ui/windowframe.h"
#include "shell/programdatabase.h"
#include "data/ui/application.h"
#include "shell/ui/mainwindow.h"
#include "data/commandline.h"
#include "version.h"

#include <cstdio>

namespace {

const char *Usage =
    "uso: zelvarin [--database ENDEREÇO]\n"
    "  ENDEREÇO é um arquivo .sqlite ou postgresql://[usuario@][servidor][:porta]/banco;\n"
    "  sem --database, o banco de dados configurado (BDRecibos), criado no primeiro uso\n"
    "  --help mostra este texto; --version, a versão\n";

} // namespace

int main(int argc, char *argv[])
{
    // Read before the application exists, so --help and --version need no display.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    CommandLine line({{QStringLiteral("--database")},
                      {QStringLiteral("--help"), false, false, {QStringLiteral("-h"), QStringLiteral("--ajuda")}},
                      {QStringLiteral("--version"), false, false, {QStringLiteral("--versao")}}});
    QString problem;
    if (line.parse(args, &problem) && !line.positional().isEmpty())
        problem = QStringLiteral("argumento inesperado: %1").arg(line.positional().constFirst());
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "zelvarin: %s\nzelvarin --help mostra as opções.\n", problem.toLocal8Bit().constData());
        return 2;
    }
    if (line.has(QStringLiteral("--help"))) {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (line.has(QStringLiteral("--version"))) {
        std::printf("zelvarin %s\n", ZelvarinVersion);
        return 0;
    }

    Application app(argc, argv);
    MessageBoxPrompter prompter;
    app.setPrompter(&prompter);

    std::unique_ptr<Database> db;
    std::unique_ptr<MainWindow> main;
    try {
        db = openProgramDatabase(prompter, line.value(QStringLiteral("--database")));
        if (!db)
            return 1;
        main = std::make_unique<MainWindow>(*db, prompter);
    } catch (const DbError &error) {
        prompter.showError(error.message(), error.details());
        return 1;
    } catch (const std::exception &error) { // the main window or the period dialog could not be made
        prompter.showError(QString::fromLocal8Bit(error.what()));
        return 1;
    }
    prompter.setParent(main.get());
    showFillingScreen(main.get());
    const int rc = app.exec();
    main.reset();
    return rc;
}
