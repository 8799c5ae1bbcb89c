#include "layoutengine.h"

#include "data/outputfile.h"
#include "data/privatefile.h"

#include "layout/layouterror.h"
#include "layout/layoutparser.h"
#include "layout/pdfdocument.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

QString LayoutEngine::layoutFolder()
{
    return layoutFolder(QCoreApplication::applicationDirPath());
}

QString LayoutEngine::layoutFolder(const QString &programFolder)
{
    const QString beside = QDir(programFolder).filePath(QStringLiteral("Relatrios"));
    if (QFileInfo(beside).isDir())
        return beside;
    const QString installed = QDir::cleanPath(QDir(programFolder).filePath(QStringLiteral("../share/zelvarin/Relatrios")));
    return QFileInfo(installed).isDir() ? installed : beside;
}

QString LayoutEngine::layoutPath(const QString &folder, const QString &fileName)
{
    return QDir(folder).absoluteFilePath(fileName);
}

Layout LayoutEngine::load(const QString &path)
{
    return LayoutParser::readFile(path);
}

PageModel LayoutEngine::paginate(const Layout &layout, const DataViews &views, const PaginateOptions &options)
{
    return Paginator(layout, views, options).run();
}

QPageLayout LayoutEngine::pageLayout(const PageModel &model)
{
    const QSizeF portrait = model.landscape ? model.pageSize.transposed() : model.pageSize;
    QPageSize size(portrait, QPageSize::Millimeter, model.paperName, QPageSize::FuzzyMatch);
    return QPageLayout(size, model.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

namespace {

// Writes pages into a PDF as they come, from the first page of the range to
// the last; the pages before it are skipped, the run stops after it.
class PdfSink : public PageSink
{
public:
    PdfSink(const PageModel &setup, QIODevice *device, const PdfOptions &options)
        : m_document(device, setup), m_options(options)
    {
        m_first = options.fromPage > 0 ? options.fromPage : 1;
    }

    bool fillsPageCount() const override { return m_options.toPage <= 0; }

    bool page(Page &&page, int number) override
    {
        m_pages = number;
        if (number < m_first)
            return true;
        if (m_options.toPage > 0 && number > m_options.toPage)
            return false;
        if (m_options.progress && !m_options.progress(number)) {
            m_cancelled = true;
            return false;
        }
        m_document.addPage(page);
        ++m_drawn;
        return true;
    }

    // False when cancelled; throws LayoutError when the device failed.
    bool end()
    {
        if (m_ended)
            return !m_cancelled;
        m_ended = true;
        if (m_drawn == 0)
            m_document.addPage({}); // a PDF holds at least one page
        if (!m_document.finish(m_pages) && !m_cancelled)
            throw LayoutError(QStringLiteral("Não foi possível gravar o PDF."));
        return !m_cancelled;
    }

private:
    PdfDocument m_document;
    PdfOptions m_options;
    int m_first = 1;
    int m_drawn = 0;
    int m_pages = 0; // of the run so far
    bool m_cancelled = false;
    bool m_ended = false;
};

// Hands each page to the PDF and keeps a copy.
class KeepingSink : public PageSink
{
public:
    KeepingSink(PageSink &next, PageModel &model) : m_next(next), m_model(model) {}
    bool page(Page &&page, int number) override
    {
        m_model.pages.append(page);
        return m_next.page(std::move(page), number);
    }

private:
    PageSink &m_next;
    PageModel &m_model;
};

// "Disco cheio em …", as a sentence of its own.
LayoutError cannotWrite(const QString &why)
{
    return LayoutError(why.left(1).toUpper() + why.mid(1) + u'.');
}

template<typename Write>
void intoSaveFile(const QString &pdfPath, Write write)
{
    OutputFile file(pdfPath);
    if (!file.open())
        throw cannotWrite(file.error());
    bool written = false;
    try {
        written = write(&file.device());
    } catch (const LayoutError &) {
        if (const QString why = file.writeError(); !why.isEmpty())
            throw cannotWrite(why);
        throw;
    }
    if (const QString why = file.writeError(); !why.isEmpty())
        throw cannotWrite(why);
    if (!written) {
        file.cancel();
        return;
    }
    if (!file.commit())
        throw cannotWrite(file.error());
}

} // namespace

bool LayoutEngine::writePdf(const PageModel &model, QIODevice *device, const PdfOptions &options)
{
    const int first = options.fromPage > 0 ? options.fromPage : 1;
    const int last = options.toPage > 0 ? std::min(options.toPage, model.pageCount()) : model.pageCount();
    PdfOptions range = options;
    range.fromPage = first;
    PdfSink sink(model, device, range);
    for (int page = first; page <= last; ++page) {
        if (!sink.page(model.page(page - 1), page))
            break;
    }
    return sink.end();
}

bool LayoutEngine::writePdf(const PageModel &model, const QString &pdfPath, const PdfOptions &options)
{
    bool done = false;
    intoSaveFile(pdfPath, [&](QIODevice *file) { return done = writePdf(model, file, options); });
    return done;
}

Paginator::Outcome LayoutEngine::writePdf(const Layout &layout, const DataViews &views, QIODevice *device,
                                          const PaginateOptions &options, const PdfOptions &pdf)
{
    PdfSink sink(PageModel::describing(layout), device, pdf);
    Paginator::Outcome outcome = Paginator(layout, views, options).run(sink);
    if (!sink.end())
        outcome.cancelled = true;
    return outcome;
}

Paginator::Outcome LayoutEngine::writePdf(const Layout &layout, const DataViews &views, const QString &pdfPath,
                                          const PaginateOptions &options, const PdfOptions &pdf)
{
    Paginator::Outcome outcome;
    intoSaveFile(pdfPath, [&](QIODevice *file) {
        outcome = writePdf(layout, views, file, options, pdf);
        return !outcome.cancelled;
    });
    return outcome;
}

PageModel LayoutEngine::renderToPdf(const QString &layoutPath, const DataViews &views, const QString &pdfPath,
                                    const PaginateOptions &options)
{
    const Layout layout = load(layoutPath);
    PageModel model = PageModel::describing(layout);
    intoSaveFile(pdfPath, [&](QIODevice *file) {
        PdfSink pdf(model, file, {});
        KeepingSink keep(pdf, model);
        const bool cancelled = Paginator(layout, views, options).run(keep).cancelled;
        pdf.end();
        if (cancelled) {
            model.pages.clear();
            model.cancelled = true;
        }
        return !cancelled;
    });
    return model;
}
