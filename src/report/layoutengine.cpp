#include "layoutengine.h"

#include "report/layouterror.h"
#include "report/layoutparser.h"
#include "report/pagepainter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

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

bool LayoutEngine::writePdf(const PageModel &model, QIODevice *device, const PdfOptions &options)
{
    const int first = options.fromPage > 0 ? options.fromPage : 1;
    const int last = options.toPage > 0 ? std::min(options.toPage, model.pageCount()) : model.pageCount();
    QPdfWriter writer(device);
    writer.setTitle(model.title);
    writer.setCreator(QStringLiteral("Zelvarin"));
    writer.setPageLayout(pageLayout(model));
    QPainter painter;
    if (!painter.begin(&writer))
        throw LayoutError(QStringLiteral("Não foi possível gravar o PDF."));
    for (int page = first; page <= last; ++page) {
        if (options.progress && !options.progress(page)) {
            painter.end();
            return false;
        }
        if (page > first)
            writer.newPage();
        PagePainter::paint(painter, model, page - 1);
    }
    painter.end();
    return true;
}

bool LayoutEngine::writePdf(const PageModel &model, const QString &pdfPath, const PdfOptions &options)
{
    const auto cannotWrite = [&](const QString &why) {
        return LayoutError(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2")
                               .arg(QDir::toNativeSeparators(pdfPath), why));
    };
    QSaveFile file(pdfPath);
    if (!file.open(QIODevice::WriteOnly))
        throw cannotWrite(file.errorString());
    if (!writePdf(model, &file, options)) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        throw cannotWrite(file.errorString());
    return true;
}

PageModel LayoutEngine::renderToPdf(const QString &layoutPath, const DataViews &views, const QString &pdfPath,
                                    const PaginateOptions &options)
{
    const Layout layout = load(layoutPath);
    PageModel model = paginate(layout, views, options);
    if (!model.cancelled)
        writePdf(model, pdfPath);
    return model;
}
