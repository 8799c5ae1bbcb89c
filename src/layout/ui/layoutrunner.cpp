#include "layoutrunner.h"

#include "data/dberror.h"
#include "data/prompter.h"
#include "data/ui/windowframe.h"
#include "layout/layoutengine.h"
#include "layout/layouterror.h"
#include "layout/pagepainter.h"
#include "layout/ui/printstatusdialog.h"
#include "layout/ui/reportpreviewdialog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStatusBar>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>
#include <QStandardPaths>

namespace {

// Status windows show up only for runs long enough to want one.
constexpr qint64 StatusDelayMs = 300;

// The pages go to a temporary file as they are laid out: the output then
// reads them back one at a time.
class SpoolSink : public PageSink
{
public:
    explicit SpoolSink(PageSpool &spool) : m_spool(spool) {}
    bool page(Page &&page, int) override
    {
        m_spool.append(page);
        return true;
    }

private:
    PageSpool &m_spool;
};

} // namespace

LayoutRunner::LayoutRunner(Prompter &prompter, QWidget *parent)
    : m_prompter(prompter), m_parent(parent), m_folder(LayoutEngine::layoutFolder())
{
    runDialog = [](QDialog &dialog) { return dialog.exec(); };
}

LayoutRunner::Outcome LayoutRunner::run(const QString &fileName, const DataViews &views)
{
    const QString path = LayoutEngine::layoutPath(m_folder, fileName);
    if (!prepare([&] { return LayoutEngine::load(path); }, views))
        return Outcome::NotRun;
    return chooseAndOutput(QFileInfo(fileName).completeBaseName());
}

LayoutRunner::Outcome LayoutRunner::run(const Layout &layout, const DataViews &views)
{
    if (!prepare([&] { return layout; }, views))
        return Outcome::NotRun;
    return chooseAndOutput(layout.title);
}

LayoutRunner::Outcome LayoutRunner::preview(const Layout &layout, const DataViews &views)
{
    if (!prepare([&] { return layout; }, views))
        return Outcome::NotRun;
    if (m_model.cancelled)
        return Outcome::Cancelled;
    showPreview();
    return Outcome::Output;
}

bool LayoutRunner::prepare(const std::function<Layout()> &load, const DataViews &views)
{
    m_delivered = false;
    m_model = PageModel();
    PrintStatusDialog status(m_parent);
    QElapsedTimer clock;
    clock.start();
    try {
        const Layout layout = load();
        PaginateOptions options;
        options.progress = [&](int page) {
            if (clock.elapsed() >= StatusDelayMs)
                status.generating(page);
            return !status.cancelled();
        };
        auto spool = std::make_shared<PageSpool>();
        SpoolSink sink(*spool);
        m_model = PageModel::describing(layout);
        m_model.cancelled = Paginator(layout, views, options).run(sink).cancelled;
        m_model.spool = std::move(spool);
    } catch (const LayoutError &error) {
        m_prompter.showError(error.message());
        return false;
    } catch (const DbError &error) {
        // The rows are read while the pages are laid out.
        m_prompter.showError(error.message());
        return false;
    }
    return true;
}

LayoutRunner::Outcome LayoutRunner::chooseAndOutput(const QString &baseName)
{
    if (m_model.cancelled)
        return Outcome::Cancelled;
    OutputOptionsDialog dialog(m_model.pageCount(), QDir(defaultOutputFolder()).filePath(baseName + QStringLiteral(".pdf")),
                               m_prompter, m_parent);
    dialog.setWindowTitle(windowTitle());
    if (runDialog(dialog) != QDialog::Accepted)
        return Outcome::Cancelled;
    const OutputOptions options = dialog.options();
    try {
        switch (options.destination) {
        case OutputOptions::Destination::Preview:
            showPreview();
            return Outcome::Output;
        case OutputOptions::Destination::Printer:
            m_delivered = print(options);
            return m_delivered ? Outcome::Output : Outcome::Failed;
        case OutputOptions::Destination::File:
            if (!writeFile(options))
                return Outcome::Failed;
            m_delivered = true;
            announce(QStringLiteral("PDF gravado em %1").arg(QDir::toNativeSeparators(options.fileName)));
            return Outcome::Output;
        }
    } catch (const LayoutError &error) {
        m_prompter.showError(error.message());
    }
    return Outcome::Failed;
}

QString LayoutRunner::windowTitle() const
{
    if (m_model.title.trimmed().isEmpty())
        return QStringLiteral("Visualização dos recibos");
    return QStringLiteral("Zelvarin - %1").arg(m_model.title.trimmed());
}

void LayoutRunner::announce(const QString &message) const
{
    // In the status bar of the window that asked, else of the nearest window under it.
    for (QWidget *w = m_parent ? m_parent->window() : nullptr; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr) {
        if (auto *bar = w->findChild<QStatusBar *>(QString(), Qt::FindDirectChildrenOnly)) {
            bar->showMessage(message);
            return;
        }
    }
}

QString LayoutRunner::defaultOutputFolder()
{
    // A new account may not have its Documents folder yet.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QDir().mkpath(documents);
    return documents;
}

void LayoutRunner::setUpPrinter(QPrinter &printer) const
{
    printer.setDocName(QString::fromUtf8(JobName));
    printer.setFullPage(true);
    printer.setPageLayout(LayoutEngine::pageLayout(m_model));
    printer.setColorMode(m_model.color ? QPrinter::Color : QPrinter::GrayScale);
}

bool LayoutRunner::paintTo(QPrinter &printer, bool showStatus)
{
    const int first = printer.fromPage() > 0 ? printer.fromPage() : 1;
    const int last = printer.toPage() > 0 ? std::min(printer.toPage(), m_model.pageCount()) : m_model.pageCount();
    PrintStatusDialog status(m_parent);
    QElapsedTimer clock;
    clock.start();
    PagePainter pages;
    QPainter painter;
    if (!painter.begin(&printer))
        throw LayoutError(QStringLiteral("Não foi possível iniciar a impressão em \"%1\".").arg(printer.printerName()));
    for (int page = first; page <= last; ++page) {
        if (showStatus && clock.elapsed() >= StatusDelayMs) {
            status.printing(page);
            if (status.cancelled()) {
                printer.abort();
                return false;
            }
        }
        if (page > first)
            printer.newPage();
        pages.paint(painter, m_model, page - 1);
    }
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        throw LayoutError(QStringLiteral("A impressora \"%1\" não aceitou o trabalho de impressão.").arg(printer.printerName()));
    return true;
}

bool LayoutRunner::showPreview()
{
    ReportPreviewDialog dialog(m_model, m_parent);
    dialog.setWindowTitle(windowTitle());
    setUpPrinter(*dialog.printer());
    fillScreen(&dialog);
    dialog.print = [this](QPrinter &printer) {
        try {
            if (paintTo(printer, true))
                m_delivered = true;
        } catch (const LayoutError &error) {
            m_prompter.showError(error.message());
        }
    };
    runDialog(dialog);
    return m_delivered;
}

bool LayoutRunner::print(const OutputOptions &options)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(options.printerName);
    setUpPrinter(printer);
    printer.setCopyCount(options.copies);
    printer.setCollateCopies(options.collate);
    printer.setDuplex(options.duplex);
    if (options.fromPage > 0) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(options.fromPage, options.toPage > 0 ? options.toPage : m_model.pageCount());
    }
    return paintTo(printer, true);
}

bool LayoutRunner::writeFile(const OutputOptions &options)
{
    PrintStatusDialog status(m_parent);
    QElapsedTimer clock;
    clock.start();
    PdfOptions pdf;
    pdf.fromPage = options.fromPage;
    pdf.toPage = options.toPage;
    pdf.progress = [&](int page) {
        if (clock.elapsed() >= StatusDelayMs)
            status.printing(page);
        return !status.cancelled();
    };
    return LayoutEngine::writePdf(m_model, options.fileName, pdf);
}
