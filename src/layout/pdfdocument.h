#pragma once

#include "layout/pagemodel.h"
#include "layout/pdffont.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVector>

#include <memory>
#include <vector>

class QIODevice;

// Writes placed pages straight into a PDF/A-2b file, page by page: texts in
// the fonts they were measured with, embedded as subsets (PdfFont), placed
// where the paginator broke and measured them; lines and boxes as paths;
// images as compressed RGB; an sRGB output intent and XMP metadata (title,
// creation date, producer). Nothing is shaped or measured again here, and
// nothing is transparent.
class PdfDocument
{
public:
    PdfDocument(QIODevice *device, const PageModel &setup);
    ~PdfDocument();
    PdfDocument(const PdfDocument &) = delete;
    PdfDocument &operator=(const PdfDocument &) = delete;

    // Throws LayoutError when a font of the page cannot be embedded.
    void addPage(const Page &page);
    // Writes the texts that show the page count (pageCount), the fonts, the
    // page tree, the metadata and the cross-reference table. False when the
    // device failed to take the bytes.
    bool finish(int pageCount);

private:
    int reserve();
    void startObject(int id);
    void write(QByteArrayView bytes);
    int fontFor(const FontStyle &style);
    void writeMetadata(int metadata, int outputIntent);
    void appendTextItem(QByteArray &content, const PlacedItem &item);
    void closeText(QByteArray &content);
    void writeStream(const QByteArray &content, const QByteArray &extra = {});

    QIODevice *m_device;
    PageModel m_setup;
    qint64 m_written = 0;
    bool m_failed = false;
    QVector<qint64> m_offsets; // by object number - 1
    int m_catalog = 0;
    int m_pages = 0;
    int m_resources = 0;
    QVector<int> m_pageIds;
    std::vector<std::unique_ptr<PdfFont>> m_fonts; // resource number - 1
    std::vector<PdfFont::Source> m_fontSources;    // the same order
    QHash<QString, int> m_fontByStyle;             // family and face -> resource number
    QDateTime m_created;
    struct TextState
    {
        bool open = false;
        int font = 0;
        qreal size = 0;
        bool colored = false;
        QRgb color = 0;
    };
    TextState m_text; // of the page's (or form's) text objects
    struct StrokeState
    {
        bool set = false; // false: as a page begins
        qint64 width = 0; // hundredths of a point
        Qt::PenStyle style = Qt::SolidLine;
        QRgb color = 0;
    };
    StrokeState m_stroke; // the lines' pen on the page
    FontStyle m_lastStyle;
    int m_lastFont = 0;
    QVector<QPair<QByteArray, int>> m_images; // resource name -> object (images, forms)
    struct Deferred
    {
        PlacedItem item;
        int object;
    };
    QVector<Deferred> m_deferred; // texts that wait for the page count
    struct Deflater;
    std::unique_ptr<Deflater> m_deflater;
};
