/*
 * Writes placed items to a QDataStream and reads them back, so pages can be spooled to a temporary
 * file and read again one at a time. It also gathers a model's text items from one page or from
 * all of them, and works out the extra spacing a justified line gets. PageSpool writes each page
 * at the end of the file and records the offset where it starts. read() seeks back to that offset.
 * Appending and reading share one stream, and each of them seeks before it touches the stream.
 */
#include "pagemodel.h"

#include "layout/layouterror.h"

#include <QDataStream>
#include <QTemporaryFile>

namespace {

QDataStream &operator<<(QDataStream &out, const FontStyle &f)
{
    return out << f.family << f.size << f.bold << f.italic;
}

QDataStream &operator>>(QDataStream &in, FontStyle &f)
{
    return in >> f.family >> f.size >> f.bold >> f.italic;
}

// The field order here must match operator>> exactly. Enums are written as qint8 and the source
// line as qint32, so each value has a fixed width in the stream.
QDataStream &operator<<(QDataStream &out, const PlacedItem &i)
{
    out << qint8(i.kind) << i.name << qint32(i.sourceLine) << i.rect << i.line << i.text << i.lines << i.paragraphEnds
        << i.lineWidths << i.font << i.lineHeight << i.ascent << qint8(i.align) << qint8(i.valign) << i.wrap << qint8(i.fit) << i.color
        << i.fill << i.penWidth << qint8(i.penStyle);
    // A flag comes before the image so that the reader knows whether an image follows, and a null
    // image takes up only the flag.
    const bool hasImage = !i.image.isNull();
    out << hasImage;
    if (hasImage)
        out << i.image;
    return out;
}

QDataStream &operator>>(QDataStream &in, PlacedItem &i)
{
    qint8 kind, align, valign, fit, penStyle;
    qint32 line;
    bool hasImage = false;
    in >> kind >> i.name >> line >> i.rect >> i.line >> i.text >> i.lines >> i.paragraphEnds >> i.lineWidths >> i.font >> i.lineHeight
        >> i.ascent >> align >> valign >> i.wrap >> fit >> i.color >> i.fill >> i.penWidth >> penStyle >> hasImage;
    if (hasImage)
        in >> i.image;
    // Each enum is read into a fixed-width integer first, the same width it was written with, and
    // converted after the whole record has been read.
    i.kind = PlacedItem::Kind(kind);
    i.sourceLine = line;
    i.align = HAlign(align);
    i.valign = VAlign(valign);
    i.fit = Fit(fit);
    i.penStyle = Qt::PenStyle(penStyle);
    return in;
}

// A negative page takes every page; otherwise only that index is used. The loop reads `pages`
// only, not the spool. The returned pointers point into model.pages, so they are valid only while
// those pages are left unchanged.
template<typename Pred>
QVector<const PlacedItem *> collect(const PageModel &model, int page, Pred pred)
{
    QVector<const PlacedItem *> out;
    for (int p = 0; p < model.pages.size(); ++p) {
        if (page >= 0 && p != page)
            continue;
        for (const PlacedItem &item : model.pages.at(p).items) {
            if (pred(item))
                out.append(&item);
        }
    }
    return out;
}

} // namespace

QVector<const PlacedItem *> PageModel::texts(int page) const
{
    return collect(*this, page, [](const PlacedItem &i) { return i.kind == PlacedItem::Kind::Text; });
}

QVector<const PlacedItem *> PageModel::named(const QString &name, int page) const
{
    return collect(*this, page, [&](const PlacedItem &i) { return i.kind == PlacedItem::Kind::Text && i.name == name; });
}

struct PageSpool::File
{
    QTemporaryFile file;
    QDataStream stream;
};

PageSpool::PageSpool() : m_file(std::make_unique<File>())
{
    if (!m_file->file.open())
        throw LayoutError(QStringLiteral("Não foi possível criar o arquivo temporário das páginas: %1")
                              .arg(m_file->file.errorString()));
    m_file->stream.setDevice(&m_file->file);
}

PageSpool::~PageSpool() = default;

void PageSpool::append(const Page &page)
{
    QDataStream &out = m_file->stream;
    // The file position may have been left anywhere by read(), so the stream moves to the end
    // first. The offset recorded is where this page's item count begins.
    m_file->file.seek(m_file->file.size());
    m_offsets.append(m_file->file.pos());
    out << qint32(page.items.size());
    for (const PlacedItem &item : page.items)
        out << item;
    if (out.status() != QDataStream::Ok)
        throw LayoutError(QStringLiteral("Não foi possível gravar as páginas no arquivo temporário: %1")
                              .arg(m_file->file.errorString()));
}

Page PageSpool::read(int index) const
{
    Page page;
    // An index outside the pages written gives an empty page.
    if (index < 0 || index >= m_offsets.size())
        return page;
    QDataStream &in = m_file->stream;
    m_file->file.seek(m_offsets.at(index));
    qint32 n = 0;
    in >> n;
    page.items.resize(n);
    for (PlacedItem &item : page.items)
        in >> item;
    return page;
}

qreal PlacedItem::justifySpacing(int lineIndex, qreal space) const
{
    // A line with no paragraphEnds entry counts as a paragraph end, so it is not stretched.
    if (align != HAlign::Justify || paragraphEnds.value(lineIndex, true))
        return 0;
    const QString &lineText = lines.at(lineIndex);
    const qreal width = lineWidths.value(lineIndex);
    const int spaces = int(lineText.count(u' '));
    const int words = int(lineText.split(u' ', Qt::SkipEmptyParts).size());
    if (spaces == 0 || words < 2)
        return 0;
    // `gap` is the width each gap between words would take if the words filled the box. Example: a
    // 100 mm box, a 90 mm line with 4 spaces of 2 mm and 5 words gives gap = (100 − 82) / 4 = 4.5.
    // That is within 8, so each space gains (100 − 90) / 4 = 2.5.
    const qreal gap = (rect.width() - (width - spaces * space)) / (words - 1);
    return gap <= 4 * space ? (rect.width() - width) / spaces : 0;
}

PageModel PageModel::describing(const Layout &layout)
{
    PageModel model;
    model.title = layout.title;
    model.pageSize = layout.pageSize();
    model.landscape = layout.landscape;
    model.paperName = layout.paperName;
    model.color = layout.color;
    return model;
}
