#pragma once

#include "layout/dataview.h"
#include "layout/layout.h"
#include "layout/pagemodel.h"
#include "layout/paginator.h"

#include <QPageLayout>
#include <QString>

class QIODevice;

#include <functional>

struct PdfOptions
{
    int fromPage = 0; // 1-based, both inclusive; 0 for all
    int toPage = 0;
    // Called before each page is drawn with its number; false cancels
    // and removes the unfinished file.
    std::function<bool(int page)> progress;
};

// The layout engine's entry points: find and read a layout file, lay it out
// over the caller's data views, write the pages to a PDF file. No widgets:
// the program, zelvarin-cli, tests and benchmarks all come through here.
class LayoutEngine
{
public:
    // "Relatrios" in the program's own folder (a build tree has a copy there);
    // when there is none, the installed one in <prefix>/share/zelvarin beside
    // the program's bin folder (/usr/share/zelvarin/Relatrios for /usr/bin).
    // With neither, the one beside the program, so that a missing layout is
    // reported where the office expects it.
    static QString layoutFolder();
    static QString layoutFolder(const QString &programFolder);
    static QString layoutPath(const QString &folder, const QString &fileName);

    // Throws LayoutError (LayoutError::missingFile for a file that is not there).
    static Layout load(const QString &path);
    // Throws LayoutError for a view or column the layout needs and the views lack.
    static PageModel paginate(const Layout &layout, const DataViews &views, const PaginateOptions &options = {});

    // The paper of the pages, margins zero: items are placed from the paper's corner.
    static QPageLayout pageLayout(const PageModel &model);
    static QPageLayout pageLayout(const Layout &layout) { return pageLayout(PageModel::describing(layout)); }

    // False when cancelled; throws LayoutError when the file cannot be written.
    // The file is written beside its place and renamed into it when complete:
    // a failed or cancelled run leaves an existing file as it was.
    static bool writePdf(const PageModel &model, const QString &pdfPath, const PdfOptions &options = {});
    // The same into an open device (for a caller that decides when the file
    // takes its place). False when cancelled; throws LayoutError.
    static bool writePdf(const PageModel &model, QIODevice *device, const PdfOptions &options = {});

    // Lays the layout out and writes each page as it is finished, holding
    // none: the way for long runs. The file is written beside its place and
    // renamed into it when complete. Throws LayoutError.
    static Paginator::Outcome writePdf(const Layout &layout, const DataViews &views, const QString &pdfPath,
                                       const PaginateOptions &options = {}, const PdfOptions &pdf = {});
    static Paginator::Outcome writePdf(const Layout &layout, const DataViews &views, QIODevice *device,
                                       const PaginateOptions &options = {}, const PdfOptions &pdf = {});

    // The whole headless run: layout file + views -> PDF file, written as
    // above. Returns the pages it wrote, kept (for tests and short runs).
    // Throws LayoutError.
    static PageModel renderToPdf(const QString &layoutPath, const DataViews &views, const QString &pdfPath,
                                 const PaginateOptions &options = {});
};
