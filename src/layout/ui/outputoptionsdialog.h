#pragma once

#include <QDialog>
#include <QPrinter>
#include <QString>

class Prompter;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QToolButton;

// What the user chose in the output options dialog.
struct OutputOptions
{
    enum class Destination { Preview, Printer, File };
    Destination destination = Destination::Preview;
    QString printerName;
    int copies = 1;
    bool collate = true;
    QPrinter::DuplexMode duplex = QPrinter::DuplexNone;
    int fromPage = 0; // 1-based, inclusive; 0 for all pages
    int toPage = 0;
    QString fileName; // PDF file
};

// "Visualização dos recibos": destination (preview, printer, PDF file), the
// printer, copies, collation, duplex and the page range.
class OutputOptionsDialog : public QDialog
{
public:
    // `prompter` asks before a file is overwritten and refuses the database's own files.
    OutputOptionsDialog(int pageCount, const QString &defaultFile, Prompter &prompter, QWidget *parent = nullptr);

    OutputOptions options() const;
    void setOptions(const OutputOptions &options);

    void accept() override;

    QRadioButton *rbPreview;
    QRadioButton *rbPrinter;
    QRadioButton *rbFile;
    QLineEdit *fileEdit;
    QToolButton *browseButton;
    QComboBox *printerBox;
    QSpinBox *spCopies;
    QCheckBox *ckCollate;
    QComboBox *duplexBox;
    QRadioButton *rbAllPages;
    QRadioButton *rbRange;
    QSpinBox *spFrom;
    QSpinBox *spTo;

private:
    void updateEnabled();
    void chooseFile();

    Prompter &m_prompter;
};
