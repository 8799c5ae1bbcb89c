#include "outputoptionsdialog.h"

#include "data/database.h"
#include "data/prompter.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

OutputOptionsDialog::OutputOptionsDialog(int pageCount, const QString &defaultFile, Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_prompter(prompter)
{
    setWindowTitle(QStringLiteral("Zelvarin - Visualização dos recibos"));
    const int pages = std::max(1, pageCount);

    auto *destination = new QGroupBox(QStringLiteral("Destino"), this);
    rbPreview = new QRadioButton(QStringLiteral("&Visualizar na tela"), destination);
    rbPrinter = new QRadioButton(QStringLiteral("&Impressora"), destination);
    rbFile = new QRadioButton(QStringLiteral("&Arquivo PDF"), destination);
    rbPreview->setChecked(true);
    fileEdit = new QLineEdit(defaultFile, destination);
    browseButton = new QToolButton(destination);
    browseButton->setText(QStringLiteral("..."));
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(rbFile);
    fileRow->addWidget(fileEdit, 1);
    fileRow->addWidget(browseButton);
    auto *destinationLayout = new QVBoxLayout(destination);
    destinationLayout->addWidget(rbPreview);
    destinationLayout->addWidget(rbPrinter);
    destinationLayout->addLayout(fileRow);

    auto *printer = new QGroupBox(QStringLiteral("Impressora"), this);
    printerBox = new QComboBox(printer);
    const QStringList printers = QPrinterInfo::availablePrinterNames();
    printerBox->addItems(printers);
    const QString defaultPrinter = QPrinterInfo::defaultPrinterName();
    if (!defaultPrinter.isEmpty())
        printerBox->setCurrentText(defaultPrinter);
    rbPrinter->setEnabled(!printers.isEmpty());
    spCopies = new QSpinBox(printer);
    spCopies->setRange(1, 999);
    spCopies->setValue(1);
    ckCollate = new QCheckBox(QStringLiteral("A&grupar cópias"), printer);
    ckCollate->setChecked(true);
    duplexBox = new QComboBox(printer);
    duplexBox->addItem(QStringLiteral("Não"), int(QPrinter::DuplexNone));
    duplexBox->addItem(QStringLiteral("Virar na borda longa"), int(QPrinter::DuplexLongSide));
    duplexBox->addItem(QStringLiteral("Virar na borda curta"), int(QPrinter::DuplexShortSide));
    auto *printerLayout = new QFormLayout(printer);
    printerLayout->addRow(QStringLiteral("Nome:"), printerBox);
    printerLayout->addRow(QStringLiteral("Cópias:"), spCopies);
    printerLayout->addRow(QString(), ckCollate);
    printerLayout->addRow(QStringLiteral("Frente e verso:"), duplexBox);

    auto *range = new QGroupBox(QStringLiteral("Páginas"), this);
    rbAllPages = new QRadioButton(QStringLiteral("&Todas (%1)").arg(pages), range);
    rbRange = new QRadioButton(QStringLiteral("&De"), range);
    rbAllPages->setChecked(true);
    spFrom = new QSpinBox(range);
    spFrom->setRange(1, pages);
    spFrom->setValue(1);
    spTo = new QSpinBox(range);
    spTo->setRange(1, pages);
    spTo->setValue(pages);
    auto *rangeRow = new QHBoxLayout;
    rangeRow->addWidget(rbRange);
    rangeRow->addWidget(spFrom);
    rangeRow->addWidget(new QLabel(QStringLiteral("até"), range));
    rangeRow->addWidget(spTo);
    rangeRow->addStretch();
    auto *rangeLayout = new QVBoxLayout(range);
    rangeLayout->addWidget(rbAllPages);
    rangeLayout->addLayout(rangeRow);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &OutputOptionsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(destination);
    layout->addWidget(printer);
    layout->addWidget(range);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    for (QRadioButton *rb : {rbPreview, rbPrinter, rbFile, rbAllPages, rbRange})
        connect(rb, &QRadioButton::toggled, this, &OutputOptionsDialog::updateEnabled);
    connect(browseButton, &QToolButton::clicked, this, &OutputOptionsDialog::chooseFile);
    connect(spFrom, &QSpinBox::valueChanged, this, [this](int v) {
        if (spTo->value() < v)
            spTo->setValue(v);
    });
    connect(spTo, &QSpinBox::valueChanged, this, [this](int v) {
        if (spFrom->value() > v)
            spFrom->setValue(v);
    });
    updateEnabled();
}

void OutputOptionsDialog::updateEnabled()
{
    const bool toPrinter = rbPrinter->isChecked();
    printerBox->setEnabled(toPrinter);
    spCopies->setEnabled(toPrinter);
    ckCollate->setEnabled(toPrinter);
    duplexBox->setEnabled(toPrinter);
    fileEdit->setEnabled(rbFile->isChecked());
    browseButton->setEnabled(rbFile->isChecked());
    // The preview shows every page; the range is for printer and file.
    const bool ranged = !rbPreview->isChecked();
    rbAllPages->setEnabled(ranged);
    rbRange->setEnabled(ranged);
    spFrom->setEnabled(ranged && rbRange->isChecked());
    spTo->setEnabled(ranged && rbRange->isChecked());
}

void OutputOptionsDialog::chooseFile()
{
    const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Salvar como PDF"), fileEdit->text(),
                                                      QStringLiteral("Documento PDF (*.pdf)"));
    if (!file.isEmpty())
        fileEdit->setText(file);
}

void OutputOptionsDialog::accept()
{
    if (rbFile->isChecked() && fileEdit->text().trimmed().isEmpty()) {
        fileEdit->setFocus();
        return;
    }
    if (rbFile->isChecked()) {
        const QString file = options().fileName;
        if (Database::isDatabaseFile(file) || Database::isDatabaseFile(fileEdit->text().trimmed())) {
            m_prompter.message(QStringLiteral("O arquivo %1 é o banco de dados. Escolha outro nome para o PDF.")
                                    .arg(QDir::toNativeSeparators(file)));
            fileEdit->setFocus();
            return;
        }
        if (QFileInfo::exists(file)
            && m_prompter.askDefaultNo(QStringLiteral("O arquivo %1 já existe. Deseja substituí-lo?").arg(QDir::toNativeSeparators(file)))
                != Prompter::Answer::Yes) {
            fileEdit->setFocus();
            return;
        }
    }
    if (rbPrinter->isChecked() && printerBox->currentText().isEmpty()) {
        printerBox->setFocus();
        return;
    }
    QDialog::accept();
}

OutputOptions OutputOptionsDialog::options() const
{
    OutputOptions o;
    o.destination = rbPrinter->isChecked() ? OutputOptions::Destination::Printer
                    : rbFile->isChecked()  ? OutputOptions::Destination::File
                                           : OutputOptions::Destination::Preview;
    o.printerName = printerBox->currentText();
    o.copies = spCopies->value();
    o.collate = ckCollate->isChecked();
    o.duplex = QPrinter::DuplexMode(duplexBox->currentData().toInt());
    if (rbRange->isChecked() && o.destination != OutputOptions::Destination::Preview) {
        o.fromPage = spFrom->value();
        o.toPage = spTo->value();
    }
    QString file = fileEdit->text().trimmed();
    if (!file.isEmpty() && !file.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        file += QStringLiteral(".pdf");
    o.fileName = file;
    return o;
}

void OutputOptionsDialog::setOptions(const OutputOptions &o)
{
    rbPreview->setChecked(o.destination == OutputOptions::Destination::Preview);
    rbPrinter->setChecked(o.destination == OutputOptions::Destination::Printer);
    rbFile->setChecked(o.destination == OutputOptions::Destination::File);
    if (!o.printerName.isEmpty())
        printerBox->setCurrentText(o.printerName);
    spCopies->setValue(o.copies);
    ckCollate->setChecked(o.collate);
    duplexBox->setCurrentIndex(duplexBox->findData(int(o.duplex)));
    rbRange->setChecked(o.fromPage > 0);
    rbAllPages->setChecked(o.fromPage <= 0);
    if (o.fromPage > 0) {
        spFrom->setValue(o.fromPage);
        spTo->setValue(o.toPage > 0 ? o.toPage : spTo->maximum());
    }
    fileEdit->setText(o.fileName);
    updateEnabled();
}
