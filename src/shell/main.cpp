#include "data/database.h"
#include "data/dberror.h"
#include "data/ui/messageboxprompter.h"
#include "data/ui/windowframe.h"
#include "shell/programdatabase.h"
#include "data/ui/application.h"
#include "shell/ui/mainwindow.h"



int main(int argc, char *argv[])
{
    Application app(argc, argv);
    MessageBoxPrompter prompter;
    app.setPrompter(&prompter);

    std::unique_ptr<Database> db;
    std::unique_ptr<MainWindow> main;
    try {
        db = openProgramDatabase(prompter);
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
