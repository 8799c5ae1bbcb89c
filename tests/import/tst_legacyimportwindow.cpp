/*
 * Three Qt Test cases drive LegacyImportWindow and MainWindow through their widgets, each against
 * a TempDatabase and a ScriptedPrompter that records the message boxes instead of showing them.
 * The import tests click the buttons and then poll running() until the background import ends,
 * before they check the widgets, the prompter and the tables. The menu test swaps MainWindow's
 * dialog runner for a lambda, so triggering the action records the dialog instead of opening it.
 */
#include "legacyfixture.h"

#include "data/query.h"
#include "import/ui/legacyimportwindow.h"
#include "shell/ui/mainwindow.h"
#include "support/testsupport.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

class TstLegacyImportWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void importsTheChosenFolderAndShowsTheSummary();
    void aFolderWithoutTablesIsReportedAndStoresNothing();
    void toolsMenuOpensTheWindow();
};

void TstLegacyImportWindow::importsTheChosenFolderAndShowsTheSummary()
{
    QTemporaryDir old;
    QVERIFY(LegacyFixture::write(old.path()));
    TempDatabase t;
    ScriptedPrompter prompter;
    LegacyImportWindow window(*t.db, prompter);
    QString offered;
    // Replacing chooseFolder keeps the choose button from opening a real folder dialog: it returns
    // the fixture folder and records the start folder it was offered.
    window.chooseFolder = [&](const QString &start) {
        offered = start;
        return old.path();
    };
    QTest::mouseClick(window.chooseButton, Qt::LeftButton);
    // The edit shows the path with native separators, so on Windows the expected text has
    // backslashes.
    QCOMPARE(window.folderEdit->text(), QDir::toNativeSeparators(old.path()));

    QTest::mouseClick(window.importButton, Qt::LeftButton);
    // The import runs while the event loop keeps going, so right after the click the window
    // reports running and has both buttons disabled.
    QVERIFY(window.running());
    QVERIFY(!window.importButton->isEnabled() && !window.closeButton->isEnabled());
    window.close(); // refused while the import runs
    // QTRY_VERIFY keeps processing events and rechecks for up to 60 s, which lets the import
    // finish and re-enable the buttons.
    QTRY_VERIFY_WITH_TIMEOUT(!window.running(), 60000);
    QVERIFY(window.importButton->isEnabled());
    QCOMPARE(window.progressBar->value(), 100);
    // The summary row must hold the table name followed by 4, 3 and 1, with any whitespace between
    // them; the prompter message and the table count both expect 3 receipts.
    QVERIFY(window.summaryView->toPlainText().contains(QRegularExpression(R"(TBRECIBOS\.DB\s+4\s+3\s+1)")));
    QCOMPARE(prompter.lastText(), QStringLiteral("Importação concluída: 3 recibo(s) importado(s)."));
    QCOMPARE(Query(*t.db, "SELECT COUNT(*) FROM tbRecibos").scalar().toInt(), 3);
}

void TstLegacyImportWindow::aFolderWithoutTablesIsReportedAndStoresNothing()
{
    QTemporaryDir empty;
    TempDatabase t;
    ScriptedPrompter prompter;
    LegacyImportWindow window(*t.db, prompter);
    window.folderEdit->setText(empty.path());
    QTest::mouseClick(window.importButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window.running(), 60000);
    // A folder with none of the tables produces exactly one box, with the Stop icon, and the
    // summary view shows the same text.
    QCOMPARE(prompter.boxes.size(), 1);
    QCOMPARE(prompter.boxes[0].icon, Prompter::Icon::Stop);
    QVERIFY2(prompter.lastText().startsWith("tbForn.DB, tbSec.DB, tbServicos.DB, tbRecibos.DB, tbCod.DB, tbIR.db e tbuser.db não foram encontrados"), qPrintable(prompter.lastText()));
    QCOMPARE(window.summaryView->toPlainText(), prompter.lastText());
    // tbuser still holds a single row, so the failed import added no user.
    QCOMPARE(Query(*t.db, "SELECT COUNT(*) FROM tbuser").scalar().toInt(), 1);
}

void TstLegacyImportWindow::toolsMenuOpensTheWindow()
{
    TempDatabase t;
    ScriptedPrompter prompter;
    MainWindow main(*t.db, prompter);
    QString opened;
    // Returning 0 without executing the dialog keeps the test from blocking; the object name and
    // the title are recorded, joined by '|'.
    main.runDialog = [&](QDialog &dialog) {
        opened = dialog.objectName() + '|' + dialog.windowTitle();
        return 0;
    };
    // The action is found by its object name, and the test then checks that it sits in the tools
    // menu.
    auto *item = main.findChild<QAction *>("legacyImportItem");
    QVERIFY(item);
    QCOMPARE(item->text(), QStringLiteral("Importar dados do sistema anterior…"));
    QVERIFY(main.findChild<QMenu *>("toolsMenu")->actions().contains(item));
    item->trigger();
    QCOMPARE(opened, QStringLiteral("legacyImportWindow|Zelvarin - Importar dados do sistema anterior"));
}

QTEST_MAIN(TstLegacyImportWindow)
#include "tst_legacyimportwindow.moc"
