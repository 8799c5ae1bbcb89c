#include "data/database.h"
#include "data/dberror.h"
#include "data/ui/messageboxprompter.h"
#include "shell/ui/application.h"
#include "shell/ui/tfrmprincipal.h"

#include <QMessageBox>
#include <QScreen>

int main(int argc, char *argv[])
{
    Application app(argc, argv);
    MessageBoxPrompter prompter;
    app.setPrompter(&prompter);

    std::unique_ptr<Database> db;
    std::unique_ptr<TfrmPrincipal> main;
    try {
        db = std::make_unique<Database>(Database::openOrCreate(Database::resolveAlias()));
        main = std::make_unique<TfrmPrincipal>(*db, prompter);
    } catch (const DbError &error) {
        QMessageBox::critical(nullptr, QStringLiteral("Zelvarin"), error.message());
        return 1;
    }
    prompter.setParent(main.get());
    // Without a window manager a maximise request is ignored; fill the screen anyway.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        main->setGeometry(screen->availableGeometry());
    main->showMaximized();
    const int rc = app.exec();
    main.reset();
    return rc;
}
