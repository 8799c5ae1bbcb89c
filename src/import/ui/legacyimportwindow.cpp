/*
 * Builds the dialog for importing the old system's tables and runs the import off the GUI thread.
 * startImport clears the last run's results, disables the controls, and starts a QThread that
 * opens its own connection to the same database file and calls LegacyImport::run, which posts
 * percentages to the progress bar. The worker writes only m_report, m_error, m_errorDetails and
 * m_receipts. finishImport runs when the thread finishes: it waits for and deletes the thread,
 * re-enables the controls, and then shows either the error or the report. m_worker stays set until
 * then, so running() blocks a second start and, through canClose, closing the window.
 */
#include "legacyimportwindow.h"

#include "data/database.h"
#include "data/prompter.h"
#include "data/ui/dataentry.h"
#include "data/ui/errorguard.h"
#include "import/legacyimport.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

LegacyImportWindow::LegacyImportWindow(const Database &db, Prompter &prompter, QWidget *parent)
    : WorkingDialog(parent), m_db(db), m_prompter(prompter)
{
    setObjectName(QStringLiteral("legacyImportWindow"));
    setWindowTitle(QStringLiteral("Zelvarin - Importar dados do sistema anterior"));
    // The default starts the folder dialog at whatever the edit holds; pickFolder treats an empty
    // answer as a cancel and leaves the edit unchanged.
    chooseFolder = [this](const QString &start) {
        return QFileDialog::getExistingDirectory(this, QStringLiteral("Pasta das tabelas do sistema anterior"), start);
    };

    folderEdit = new QLineEdit(this);
    folderEdit->setObjectName(QStringLiteral("folderEdit"));
    folderEdit->setMinimumWidth(360);
    chooseButton = new QPushButton(QStringLiteral("..."), this);
    chooseButton->setObjectName(QStringLiteral("chooseButton"));
    chooseButton->setToolTip(QStringLiteral("Escolher a pasta"));
    importButton = new QPushButton(QStringLiteral("&Importar"), this);
    importButton->setObjectName(QStringLiteral("importButton"));
    closeButton = new QPushButton(QStringLiteral("&Fechar"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    summaryView = new QPlainTextEdit(this);
    summaryView->setObjectName(QStringLiteral("summaryView"));
    summaryView->setReadOnly(true);
    summaryView->setMinimumSize(560, 260);
    QFont fixed(QStringLiteral("Liberation Mono"));
    fixed.setStyleHint(QFont::Monospace);
    summaryView->setFont(fixed);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Pasta das tabelas (.DB):"), this), 0, 0);
    grid->addWidget(folderEdit, 0, 1);
    grid->addWidget(chooseButton, 0, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(importButton);
    buttons->addWidget(closeButton);
    auto *body = new QVBoxLayout(this);
    body->addLayout(grid);
    body->addWidget(progressBar);
    body->addWidget(summaryView);
    body->addLayout(buttons);

    connect(chooseButton, &QPushButton::clicked, this, &LegacyImportWindow::pickFolder);
    connect(importButton, &QPushButton::clicked, this, [this] { guarded(m_prompter, [this] { startImport(); }); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    DataEntryConventions::install(this);
    folderEdit->setFocus();
}

// Deleting a QThread that is still running is an error in Qt, so a window destroyed mid-import
// first waits for the worker.
LegacyImportWindow::~LegacyImportWindow()
{
    if (m_worker) {
        m_worker->wait();
        delete m_worker;
    }
}

void LegacyImportWindow::pickFolder()
{
    const QString folder = chooseFolder(folderEdit->text().trimmed());
    if (!folder.isEmpty())
        folderEdit->setText(QDir::toNativeSeparators(folder));
}

void LegacyImportWindow::startImport()
{
    // The button is disabled while importing, but startImport is public and can still be called
    // directly.
    if (running())
        return;
    // The edit shows native separators; the import gets the path with forward slashes.
    const QString folder = QDir::fromNativeSeparators(folderEdit->text().trimmed());
    if (folder.isEmpty()) {
        m_prompter.message(QStringLiteral("Informe a pasta das tabelas do sistema anterior."));
        folderEdit->setFocus();
        return;
    }
    // The worker sets only some of these fields. For example, m_receipts is set only when
    // tbRecibos is imported, so stale values from a previous run would otherwise carry over.
    m_report.clear();
    m_error.clear();
    m_errorDetails.clear();
    m_receipts = 0;
    summaryView->clear();
    progressBar->setValue(0);
    for (QWidget *w : {static_cast<QWidget *>(folderEdit), static_cast<QWidget *>(chooseButton),
                       static_cast<QWidget *>(importButton), static_cast<QWidget *>(closeButton)})
        w->setEnabled(false);

    const QString target = m_db.path();
    m_worker = QThread::create([this, folder, target] {
        try {
            // A connection belongs to the thread that made it.
            const Database db = Database::openExisting(target);
            const LegacyImport::Summary summary = LegacyImport::run(db, folder, [this](qint64 done, qint64 total) {
                // A total of zero reads as 100 percent instead of dividing by zero; 37 of 150
                // gives 24.
                const int percent = total > 0 ? int(done * 100 / total) : 100;
                // The bar belongs to the GUI thread; the queued call runs the setter there, with
                // the pointer captured by value.
                QMetaObject::invokeMethod(progressBar, [bar = progressBar, percent] { bar->setValue(percent); },
                                          Qt::QueuedConnection);
            });
            for (const LegacyImport::TableCount &t : summary.tables) {
                if (t.table == QLatin1String("tbRecibos"))
                    m_receipts = t.imported;
            }
            m_report = LegacyImport::report(summary);
        } catch (const DbError &error) {
            m_error = error.message();
            m_errorDetails = error.details();
        } catch (const std::exception &error) {
            m_error = QString::fromLocal8Bit(error.what());
        }
    });
    // The receiver lives in the GUI thread, so finished, emitted by the worker, reaches
    // finishImport as a queued call.
    connect(m_worker, &QThread::finished, this, &LegacyImportWindow::finishImport);
    m_worker->start();
}

void LegacyImportWindow::finishImport()
{
    // finished is emitted just before the thread ends; waiting makes the delete safe to do.
    m_worker->wait();
    delete m_worker;
    m_worker = nullptr;
    for (QWidget *w : {static_cast<QWidget *>(folderEdit), static_cast<QWidget *>(chooseButton),
                       static_cast<QWidget *>(importButton), static_cast<QWidget *>(closeButton)})
        w->setEnabled(true);
    // A non-empty m_error is the only sign of failure; the report is then ignored.
    if (!m_error.isEmpty()) {
        progressBar->setValue(0);
        summaryView->setPlainText(m_error);
        m_prompter.showError(m_error, m_errorDetails);
        return;
    }
    progressBar->setValue(100);
    summaryView->setPlainText(m_report);
    m_prompter.message(QStringLiteral("Importação concluída: %1 recibo(s) importado(s).").arg(m_receipts));
}
