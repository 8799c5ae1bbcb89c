#include "montheventsdialog.h"

#include "data/outputfile.h"

#include "events/eventerror.h"
#include "events/monthevents.h"
#include "events/monthexport.h"
#include "events/monthsummary.h"

#include "data/dberror.h"
#include "data/prompter.h"
#include "layout/ui/layoutrunner.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QDateEdit *monthField(QWidget *parent)
{
    auto *edit = new QDateEdit(QDate::currentDate().addMonths(-1), parent);
    edit->setObjectName(QStringLiteral("monthEdit"));
    edit->setDisplayFormat(QStringLiteral("MM/yyyy"));
    edit->setCalendarPopup(false);
    return edit;
}

QString period(const QDate &month)
{
    return month.toString(QStringLiteral("MM/yyyy"));
}

// The cursor waits while a long job runs in the window's own thread.
struct BusyCursor
{
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};
} // namespace

MonthEventsDialog::MonthEventsDialog(const Database &db, Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_db(db), m_prompter(prompter)
{
    setWindowTitle(QStringLiteral("Zelvarin - Eventos do mês"));
    setObjectName(QStringLiteral("MonthEventsDialog"));
    monthEdit = monthField(this);
    certificateEdit = new QLineEdit(this);
    certificateEdit->setObjectName(QStringLiteral("certificateEdit"));
    certificateButton = new QPushButton(QStringLiteral("…"), this);
    passwordEdit = new QLineEdit(this);
    passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
    passwordEdit->setEchoMode(QLineEdit::Password);
    outputEdit = new QLineEdit(this);
    outputEdit->setObjectName(QStringLiteral("outputEdit"));
    outputButton = new QPushButton(QStringLiteral("…"), this);
    generateButton = new QPushButton(QStringLiteral("Gerar"), this);
    generateButton->setObjectName(QStringLiteral("generateButton"));
    closeButton = new QPushButton(QStringLiteral("Fechar"), this);

    connect(certificateButton, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Certificado A1"), certificateEdit->text(),
                                                          QStringLiteral("Certificado A1 (*.pfx *.p12)"));
        if (!file.isEmpty())
            certificateEdit->setText(file);
    });
    connect(outputButton, &QPushButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Pasta onde criar a dos eventos"));
        if (!folder.isEmpty())
            outputEdit->setText(QDir(folder).filePath(QStringLiteral("eventos-") + monthEdit->date().toString(QStringLiteral("yyyy-MM"))));
    });
    connect(generateButton, &QPushButton::clicked, this, [this] { generate(); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

    auto row = [this](QWidget *edit, QWidget *button) {
        auto *l = new QHBoxLayout;
        l->addWidget(edit);
        l->addWidget(button);
        return l;
    };
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Mês"), monthEdit);
    form->addRow(QStringLiteral("Certificado A1"), row(certificateEdit, certificateButton));
    form->addRow(QStringLiteral("Senha do certificado"), passwordEdit);
    form->addRow(QStringLiteral("Pasta nova dos eventos"), row(outputEdit, outputButton));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(generateButton);
    buttons->addWidget(closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(560, sizeHint().height());
}

bool MonthEventsDialog::generate()
{
    const QDate month = monthEdit->date();
    if (certificateEdit->text().trimmed().isEmpty() || outputEdit->text().trimmed().isEmpty()) {
        m_prompter.message(QStringLiteral("Informe o certificado A1 e a pasta dos eventos."));
        return false;
    }
    try {
        BusyCursor busy;
        const MonthExporter::Result result =
            MonthEvents::write(m_db, {month.year(), month.month(), outputEdit->text().trimmed(),
                                      certificateEdit->text().trimmed(), passwordEdit->text().toUtf8(), {}, clock()});
        if (result.events() == 0) {
            m_prompter.message(QStringLiteral("Nenhum recibo em %1: nenhum evento gravado.").arg(period(month)));
            return true;
        }
        m_prompter.message(QStringLiteral("Eventos de %1 gravados em %2:\n%7 S-1010, %3 S-1200, %4 S-1210, %5 R-4010, "
                                          "%6 R-4099.\nEntregue a pasta ao transmissor do órgão.")
                               .arg(period(month), QDir::toNativeSeparators(outputEdit->text().trimmed()))
                               .arg(result.remunerations)
                               .arg(result.payments)
                               .arg(result.rents)
                               .arg(result.closings)
                               .arg(result.rubrics));
        return true;
    } catch (const EventError &e) {
        m_prompter.showError(QStringLiteral("Nada foi gravado.\n") + e.message());
    } catch (const DbError &e) {
        m_prompter.showError(e.message(), e.details());
    }
    return false;
}

MonthSummaryDialog::MonthSummaryDialog(const Database &db, Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_db(db), m_prompter(prompter)
{
    setWindowTitle(QStringLiteral("Zelvarin - Resumo do mês"));
    setObjectName(QStringLiteral("MonthSummaryDialog"));
    monthEdit = monthField(this);
    showButton = new QPushButton(QStringLiteral("Visualizar"), this);
    showButton->setObjectName(QStringLiteral("showButton"));
    csvButton = new QPushButton(QStringLiteral("Gravar CSV…"), this);
    csvButton->setObjectName(QStringLiteral("csvButton"));
    closeButton = new QPushButton(QStringLiteral("Fechar"), this);
    connect(showButton, &QPushButton::clicked, this, [this] { preview(); });
    connect(csvButton, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(
            this, QStringLiteral("Resumo do mês"),
            QDir(LayoutRunner::defaultOutputFolder())
                .filePath(QStringLiteral("resumo-") + monthEdit->date().toString(QStringLiteral("yyyy-MM")) + QStringLiteral(".csv")),
            QStringLiteral("CSV (*.csv)"));
        if (!path.isEmpty())
            saveCsv(path);
    });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Mês"), monthEdit);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(showButton);
    buttons->addWidget(csvButton);
    buttons->addWidget(closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

void MonthSummaryDialog::preview()
{
    const QDate month = monthEdit->date();
    MonthSummary::Summary summary;
    {
        BusyCursor busy;
        summary = MonthSummary::load(m_db, month.year(), month.month());
    }
    LayoutRunner runner(m_prompter, this);
    if (runDialog)
        runner.runDialog = runDialog;
    runner.run(MonthSummary::layout(summary), MonthSummary::views(summary));
}

bool MonthSummaryDialog::saveCsv(const QString &path)
{
    const QDate month = monthEdit->date();
    const MonthSummary::Summary summary = MonthSummary::load(m_db, month.year(), month.month());
    const QString failed = OutputFile::write(path, [&](QIODevice &file, QString *why) {
        return MonthSummary::writeCsv(summary, file, why);
    });
    if (!failed.isEmpty()) {
        m_prompter.showError(failed.at(0).toUpper() + failed.mid(1) + u'.');
        return false;
    }
    return true;
}
