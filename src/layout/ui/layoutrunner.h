#pragma once

#include "layout/dataview.h"
#include "layout/layout.h"
#include "layout/pagemodel.h"
#include "layout/ui/outputoptionsdialog.h"

#include <QDate>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class Prompter;
class QDialog;
class QPrinter;

// What a window calls to print through a layout file:
//
//     LayoutRunner runner(prompter, this);
//     const ReportViews::Printout printout = ReportViews::waitingReceipts(db);
//     if (!runner.run(printout.layoutFile, printout.views))
//         return; // the message has been shown
//
// The file is read from the layout folder and laid out over the views; then
// the options dialog, titled after the layout, offers preview (the default),
// printer or a PDF file; a PDF written is announced in the status bar. run() returns when the output has finished, failed
// or was cancelled, and says which; every failure has been shown through the
// prompter by then.
class LayoutRunner
{
public:
    static constexpr const char *JobName = "Impressão de Relatório";

    enum class Outcome {
        NotRun,    // the layout could not run (missing or broken file, a view or column missing, rows unreadable)
        Cancelled, // the options dialog was cancelled, or the laying out stopped
        Output,    // the preview was shown, the PDF completely written or the print job accepted
        Failed,    // the output failed (the file or the printer) or was stopped halfway
    };

    explicit LayoutRunner(Prompter &prompter, QWidget *parent = nullptr);

    void setLayoutFolder(const QString &folder) { m_folder = folder; }
    QString layoutFolder() const { return m_folder; }

    Outcome run(const QString &fileName, const DataViews &views);
    // A layout built in code, with the same options.
    Outcome run(const Layout &layout, const DataViews &views);
    // A layout built in code, straight to the preview (printing from there).
    Outcome preview(const Layout &layout, const DataViews &views);

    // Runs a modal dialog (the options dialog, the preview); tests replace it.
    std::function<int(QDialog &)> runDialog;

    // Where the PDF is offered: the user's Documents folder, made when missing.
    static QString defaultOutputFolder();

    // Whether the last run put the pages on paper or in a file: the printer
    // accepted the job (from the options or from the preview) or the PDF was
    // written whole. A preview closed without printing is not.
    bool delivered() const { return m_delivered; }

    // The pages of the last run (kept in a temporary file, read one at a time).
    const PageModel &pages() const { return m_model; }

private:
    // Lays the layout out (the status window shows for long runs); false when
    // it cannot run, after showing why.
    bool prepare(const std::function<Layout()> &load, const DataViews &views);
    Outcome chooseAndOutput(const QString &baseName);
    // "Zelvarin - " and the layout's title, for the options and the preview.
    QString windowTitle() const;
    // Shows `message` ("PDF gravado em …") in the asking window's status bar.
    void announce(const QString &message) const;
    // True when printed from it.
    bool showPreview();
    // False when stopped from the status window; throws LayoutError on failure.
    bool print(const OutputOptions &options);
    bool writeFile(const OutputOptions &options);
    void setUpPrinter(QPrinter &printer) const;
    // Draws the printer's page range; false when cancelled from the status window.
    bool paintTo(QPrinter &printer, bool showStatus);

    Prompter &m_prompter;
    QPointer<QWidget> m_parent;
    QString m_folder;
    PageModel m_model;
    bool m_delivered = false;
};
