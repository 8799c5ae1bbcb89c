/*
 * Lays a report's bands out over pages from its data views. resolve() binds every column and sum
 * reference to a view and a column index, and decides whether a counting pass is needed. pass()
 * walks the detail rows through a sliding window of rows, opening and closing groups and placing
 * bands with page breaks. run() drives one or two passes. In a counting pass (m_counting), only
 * texts that can grow are rendered and no page reaches the sink; that pass supplies the page count
 * and whole-run totals for the pass that follows. Pages go to a PageSink as each one is finished,
 * and the Cancelled and Stopped exceptions unwind a pass from inside newPage() and finishPage().
 */
#include "paginator.h"

#include "data/money.h"
#include "layout/layouterror.h"

#include <QSet>

#include <algorithm>
#include <limits>

namespace {

// Tolerance in mm for comparing positions and heights, so small differences in measured text do
// not trigger breaks or moves.
constexpr qreal Epsilon = 0.01;

// Thrown when the progress callback refuses a new page; only run() catches it.
struct Cancelled
{
};

// The sink wants no more pages.
struct Stopped
{
};

// The sink used by run() without arguments: it keeps every page in the model's memory and never
// asks to stop.
class KeepPages : public PageSink
{
public:
    explicit KeepPages(PageModel &model) : m_model(model) {}
    bool page(Page &&page, int) override
    {
        m_model.pages.append(std::move(page));
        return true;
    }

private:
    PageModel &m_model;
};

// Only wrapping texts set to grow can make a band taller. These are the only elements the counting
// pass renders.
bool isGrowing(const LayoutElement &e)
{
    return e.wrap && e.fit == Fit::Grow
        && (e.kind == LayoutElement::Kind::Text || e.kind == LayoutElement::Kind::Field
            || e.kind == LayoutElement::Kind::Expression);
}

// An item of `kind` that names the element it comes from.
PlacedItem placedFrom(PlacedItem::Kind kind, const LayoutElement &e)
{
    PlacedItem item;
    item.kind = kind;
    item.name = e.name;
    item.sourceLine = e.line;
    return item;
}

} // namespace

Paginator::Paginator(const Layout &layout, const DataViews &views, PaginateOptions options)
    : m_layout(layout), m_views(views), m_options(std::move(options))
{
}

Paginator::~Paginator() = default;

// A missing view raises a LayoutError that lists the views given. A streamed view other than the
// detail view is collected whole once, stored in m_collected and reused through m_collectedFor.
const DataView *Paginator::needView(const QString &name, int line)
{
    const DataView *view = m_views.find(name);
    if (!view) {
        const QStringList given = m_views.names();
        throw LayoutError::at(m_layout.fileName, line,
                              QStringLiteral("a visão de dados \"%1\" não foi fornecida (fornecidas: %2)")
                                  .arg(name, given.isEmpty() ? QStringLiteral("nenhuma") : given.join(u", ")));
    }
    // Only the detail view is read as the run goes; any other is looked up
    // by row and so read whole first.
    if (view->isStreamed() && view != m_main) {
        auto it = m_collectedFor.constFind(view);
        if (it != m_collectedFor.cend())
            return *it;
        m_collected.push_back(view->collected());
        m_collectedFor.insert(view, &m_collected.back());
        return &m_collected.back();
    }
    return view;
}

// An unknown column raises a LayoutError that lists the view's columns.
int Paginator::needColumn(const DataView *view, const QString &column, int line) const
{
    const int c = view->columnIndex(column);
    if (c < 0)
        throw LayoutError::at(m_layout.fileName, line,
                              QStringLiteral("a visão de dados \"%1\" não tem a coluna \"%2\" (colunas: %3)")
                                  .arg(view->name(), column, view->columns().join(u", ")));
    return c;
}

// Picks the view for a reference that names none. In a sub-detail summary, sums read the sub view
// but plain columns read the detail view; in a sub-detail band, both read the sub view.
const DataView *Paginator::defaultView(const Band &band, bool forSum) const
{
    switch (band.type) {
    case BandType::SubDetail:
        return m_sub;
    case BandType::SubDetailSummary:
        return forSum ? m_sub : m_main;
    default:
        return m_main;
    }
}

// Counts and sums of the detail view in bands printed before its rows are
// read, or in sub-detail bands, cover the whole run: a first pass finds them.
void Paginator::needsWholeRun(const Band &band, const TextPiece &piece, const ColumnRef &ref)
{
    // These bands are printed before the detail rows that would feed their counts have been read.
    const bool early = band.type == BandType::Title || band.type == BandType::PageHeader
        || band.type == BandType::ColumnHeader;
    const bool inSub = band.type == BandType::SubDetail || band.type == BandType::SubDetailSummary;
    if (piece.kind == TextPiece::Kind::Count && early)
        m_countFirst = m_wholeFirst = true;
    // A sum of the detail view in a sub-detail band needs the whole run too, because sum() gives
    // those bands the whole-run totals.
    if (piece.kind == TextPiece::Kind::Sum && ref.view == m_main && m_main && (early || inSub))
        m_countFirst = m_wholeFirst = true;
}

// Resets everything left from a previous run, so run() can be called again on the same paginator.
void Paginator::resolve()
{
    m_main = m_sub = nullptr;
    m_masterLink = -1;
    m_linked.clear();
    m_groups.clear();
    m_refs.clear();
    m_countFirst = false;
    m_wholeFirst = false;
    m_pageCountKnown = false;
    m_haveWhole = false;
    m_pageCount = 0;
    if (const Band *detail = m_layout.band(BandType::Detail))
        m_main = m_views.find(detail->view) ? m_views.find(detail->view) : needView(detail->view, detail->line);
    QSet<int> mainColumns, countColumns;
    if (const Band *sub = m_layout.band(BandType::SubDetail)) {
        m_sub = needView(sub->view, sub->line);
        // A sub row belongs to a detail row when its link column's text equals the detail row's
        // master column text.
        const int link = needColumn(m_sub, sub->linkColumn, sub->line);
        m_masterLink = needColumn(m_main, sub->masterColumn, sub->line);
        // The master link column is read in both passes, since linkedRows() needs it for every
        // row.
        mainColumns.insert(m_masterLink);
        countColumns.insert(m_masterLink);
        // m_linked maps each link text to its sub rows, in row order.
        for (int r = 0; r < m_sub->rowCount(); ++r)
            m_linked[m_sub->value(r, link).toString()].append(r);
    }

    // Group levels: headers in the order written, then footers without a header.
    for (const Band *h : m_layout.bandsOf(BandType::GroupHeader)) {
        Group g;
        g.column = needColumn(m_main, h->groupColumn, h->line);
        g.header = h;
        m_groups.append(g);
    }
    // A footer joins the group that has the same column. A footer without a header becomes a new
    // level after all the headed levels, which makes it the innermost.
    for (const Band *f : m_layout.bandsOf(BandType::GroupFooter)) {
        const int column = needColumn(m_main, f->groupColumn, f->line);
        auto it = std::find_if(m_groups.begin(), m_groups.end(), [&](const Group &g) { return g.column == column; });
        if (it != m_groups.end()) {
            it->footer = f;
        } else {
            Group g;
            g.column = column;
            g.footer = f;
            m_groups.append(g);
        }
    }
    for (const Group &g : m_groups) {
        mainColumns.insert(g.column);
        countColumns.insert(g.column);
    }

    QSet<int> sums;
    for (const Band &band : m_layout.bands) {
        for (const LayoutElement &e : band.elements) {
            for (const TextPiece &p : e.pieces) {
                // On its own, a page count requires only a count, since a sink may fill in
                // PageCountMark later. A growing element or a non-text format needs the real value
                // while the page is laid out.
                if (p.kind == TextPiece::Kind::PageCount) {
                    m_countFirst = true;
                    // Its height could depend on the count, or its format
                    // on more than the digits: counted first, always.
                    if (isGrowing(e) || p.format.kind() != FieldFormat::Kind::Text)
                        m_wholeFirst = true;
                }
                if (p.kind == TextPiece::Kind::Count)
                    needsWholeRun(band, p, {});
                if (p.kind != TextPiece::Kind::Column && p.kind != TextPiece::Kind::Sum)
                    continue;
                ColumnRef ref;
                // An unnamed Sum in a sub-detail summary uses the sub view. A reference still left
                // with no view, for example when the layout has no detail band, is refused.
                ref.view = p.view.isEmpty() ? defaultView(band, p.kind == TextPiece::Kind::Sum) : needView(p.view, e.line);
                if (!ref.view)
                    throw LayoutError::at(m_layout.fileName, e.line,
                                          QStringLiteral("a coluna \"%1\" não diz de que visão de dados vem "
                                                         "(escreva visão.%1)")
                                              .arg(p.column));
                ref.column = needColumn(ref.view, p.column, e.line);
                // Bindings are keyed by the piece's address in the layout, so the layout's pieces
                // must stay where they are while the paginator uses them.
                m_refs.insert(&p, ref);
                if (ref.view == m_main) {
                    mainColumns.insert(ref.column);
                    // The counting pass reads what can make a band taller, and what it sums.
                    if (isGrowing(e) || p.kind == TextPiece::Kind::Sum)
                        countColumns.insert(ref.column);
                    if (p.kind == TextPiece::Kind::Sum)
                        sums.insert(ref.column);
                }
                if (p.kind == TextPiece::Kind::Sum)
                    needsWholeRun(band, p, ref);
            }
        }
    }
    // The sets become lists in ascending column order.
    m_mainColumns = QVector<int>(mainColumns.begin(), mainColumns.end());
    std::sort(m_mainColumns.begin(), m_mainColumns.end());
    m_countColumns = QVector<int>(countColumns.begin(), countColumns.end());
    std::sort(m_countColumns.begin(), m_countColumns.end());
    m_sumColumns = QVector<int>(sums.begin(), sums.end());
    std::sort(m_sumColumns.begin(), m_sumColumns.end());
}

// Rewinds the row window for a pass. A streamed detail view is narrowed to the columns this pass
// reads, which are fewer in a counting pass, and then started again.
void Paginator::startRows()
{
    m_window.clear();
    m_windowBase = 0;
    m_nextMemoryRow = 0;
    m_rowsDone = !m_main;
    if (m_main && m_main->isStreamed()) {
        m_main->stream()->narrow(m_counting ? m_countColumns : m_mainColumns);
        m_main->stream()->start();
    }
}

bool Paginator::haveRow(int row)
{
    // Rows already released from the window still count as present if they are not negative;
    // mainValue() gives null for them.
    if (row < m_windowBase)
        return row >= 0;
    // Rows are pulled one at a time until the wanted row is in the window or the data ends. Each
    // pulled row is a list as wide as the view's columns.
    while (row >= m_windowBase + int(m_window.size()) && !m_rowsDone) {
        if (m_main->isStreamed()) {
            QVariantList values(m_main->columns().size());
            if (m_main->stream()->next(values, m_counting ? m_countColumns : m_mainColumns)) {
                m_window.push_back(std::move(values));
            } else {
                m_rowsDone = true;
                m_main->stream()->finish();
            }
        } else if (m_nextMemoryRow < m_main->rowCount()) {
            m_window.push_back(m_main->row(m_nextMemoryRow++));
        } else {
            m_rowsDone = true;
        }
    }
    return row < m_windowBase + int(m_window.size());
}

QVariant Paginator::mainValue(int row, int column)
{
    // Released rows and rows past the end of the data give a null value.
    if (row < m_windowBase || !haveRow(row))
        return {};
    return m_window.at(row - m_windowBase).at(column);
}

void Paginator::releaseBefore(int row)
{
    // Drops rows from the front of the window up to `row`. m_windowBase advances with it, so row
    // numbers stay absolute.
    while (m_windowBase < row && !m_window.empty()) {
        m_window.pop_front();
        ++m_windowBase;
    }
}

void Paginator::addRow(Totals &totals, int row)
{
    ++totals.count;
    // `sums` is indexed by column number, so it is grown to the view's column count.
    if (totals.sums.size() < m_main->columns().size())
        totals.sums.resize(m_main->columns().size());
    for (int c : m_sumColumns) {
        const QVariant v = mainValue(row, c);
        // Null values are skipped; the others are converted with Money::fromReais and added.
        if (!v.isNull())
            totals.sums[c] += Money::fromReais(v.toDouble());
    }
}

void Paginator::add(Totals &totals, const Totals &more)
{
    totals.count += more.count;
    if (totals.sums.size() < more.sums.size())
        totals.sums.resize(more.sums.size());
    for (int c : m_sumColumns)
        totals.sums[c] += more.sums.value(c);
}

Paginator::Totals Paginator::single(int row)
{
    Totals t;
    addRow(t, row);
    return t;
}

// Returns the sub rows linked to a detail row, or none when there is no sub-detail band or the row
// is -1.
const QVector<int> &Paginator::linkedRows(int row)
{
    static const QVector<int> none;
    if (!m_sub || row < 0)
        return none;
    auto it = m_linked.constFind(mainValue(row, m_masterLink).toString());
    return it == m_linked.cend() ? none : *it;
}

Paginator::Context Paginator::contextFor(int row, const Totals *totals) const
{
    Context ctx;
    ctx.row = row;
    ctx.totals = totals;
    return ctx;
}

// Sums of the detail view come from totals already added up rather than from a scan, since
// streamed rows may have been released. A sub view sum covers the rows given in the context, or
// else the rows linked to the context's detail row. Any other view is summed over all its rows.
QVariant Paginator::sum(const ColumnRef &ref, const Context &ctx)
{
    Money total;
    auto addFrom = [&](const DataView *view, int row) {
        const QVariant v = view->value(row, ref.column);
        if (!v.isNull())
            total += Money::fromReais(v.toDouble());
    };
    if (ref.view == m_main) {
        // A sub-detail band sums the detail view over the whole run.
        const Totals *totals = ctx.subRows ? &wholeRun() : ctx.totals;
        if (totals && ref.column < totals->sums.size())
            total = totals->sums.at(ref.column);
    } else if (ref.view == m_sub && ctx.subRows) {
        for (int r : *ctx.subRows)
            addFrom(m_sub, r);
    } else if (ref.view == m_sub && ctx.row >= 0) {
        for (int r : linkedRows(ctx.row))
            addFrom(m_sub, r);
    } else {
        for (int r = 0; r < ref.view->rowCount(); ++r)
            addFrom(ref.view, r);
    }
    return total.toReais();
}

// A text of the detail view that is the one of the row above (a date
// running on: the stream hands the same text over again) is formatted once.
QString Paginator::formatted(const TextPiece &piece, ColumnRef &ref, const QVariant &value)
{
    // Non-text values are formatted every time.
    if (value.typeId() != QMetaType::QString)
        return piece.format.apply(value);
    const QString &text = *static_cast<const QString *>(value.constData());
    // This compares the string's data pointer and length, not its characters. The same shared text
    // seen again reuses lastOut, while equal text in separate storage is formatted again.
    if (ref.lastIn.isNull() || text.isNull() || text.constData() != ref.lastIn.constData()
        || text.size() != ref.lastIn.size()) {
        ref.lastIn = text; // held: its characters stay where they are
        ref.lastOut = piece.format.apply(value);
    }
    return ref.lastOut;
}

QString Paginator::evaluate(const LayoutElement &element, const Context &ctx)
{
    QString out;
    for (const TextPiece &p : element.pieces) {
        switch (p.kind) {
        case TextPiece::Kind::Literal:
            out += p.text;
            break;
        case TextPiece::Kind::Column: {
            // resolve() bound every Column piece. The reference is taken by reference so
            // formatted() can update its cache.
            ColumnRef &ref = m_refs[&p];
            if (ref.view == m_main) {
                // With no current row (-1), as in a page header before any data, a detail column
                // prints nothing.
                if (ctx.row >= 0)
                    out += formatted(p, ref, mainValue(ctx.row, ref.column));
            } else {
                // A column of the sub view reads the context's sub row, and a column of any other
                // view reads row 0. A row out of range prints nothing.
                const int row = ref.view == m_sub ? ctx.subRow : 0;
                if (row >= 0 && row < ref.view->rowCount())
                    out += p.format.apply(ref.view->value(row, ref.column));
            }
            break;
        }
        case TextPiece::Kind::Variable:
            out += m_layout.variables.value(p.text);
            break;
        case TextPiece::Kind::PageNumber:
            out += p.format.apply(m_pageNumber);
            break;
        case TextPiece::Kind::PageCount:
            // When no counting pass ran, the count is not known yet, so the mark is written for
            // the sink to fill in.
            if (m_pageCountKnown)
                out += p.format.apply(m_pageCount);
            else
                out += PageCountMark;
            break;
        case TextPiece::Kind::Today:
            out += p.format.apply(m_options.today);
            break;
        case TextPiece::Kind::Copy:
            out += p.format.apply(ctx.copy);
            break;
        case TextPiece::Kind::Sum: {
            const QVariant total = sum(m_refs.value(&p), ctx);
            // A sum with no format is printed with number:2.
            if (p.format.kind() == FieldFormat::Kind::Text) {
                QString error;
                out += FieldFormat::parse(QStringLiteral("number:2"), &error)->apply(total);
            } else {
                out += p.format.apply(total);
            }
            break;
        }
        case TextPiece::Kind::Count: {
            int n = 0;
            // Count is the number of sub rows when the context has them, otherwise the totals'
            // count, and 0 when it has neither.
            if (ctx.subRows)
                n = int(ctx.subRows->size());
            else if (ctx.totals)
                n = ctx.totals->count;
            out += p.format.apply(n);
            break;
        }
        }
    }
    return out;
}

PlacedItem Paginator::textItem(const LayoutElement &e, const Context &ctx)
{
    PlacedItem item = placedFrom(PlacedItem::Kind::Text, e);
    item.text = evaluate(e, ctx);
    item.rect = e.box;
    // A framed text is inset 0.8 mm at the sides and 0.3 mm at the top and bottom. Example: a 30×6
    // mm box leaves a 28.4×5.4 mm text area.
    if (e.border > 0 || e.fill.isValid())
        item.rect = e.box.adjusted(0.8, 0.3, -0.8, -0.3);
    item.font = e.font;
    item.align = e.align;
    item.valign = e.valign;
    item.wrap = e.wrap;
    item.fit = e.fit;
    item.color = e.color;
    // Measuring breaks the text into lines. It may change the rect's height (growing) and the font
    // size (shrinking).
    m_measure.layout(item, &e);
    return item;
}

qreal Paginator::render(const Band &band, const Context &base, QPointF at)
{
    // The items go straight onto the page; each copy's are moved for what
    // grew among them once all are made.
    QVector<PlacedItem> &items = m_page.items;
    qreal total = 0;
    Context ctx = base;
    // Each copy is stacked below the previous one, and the band's result is the total height of
    // all copies.
    for (int copy = 1; copy <= band.copies; ++copy) {
        ctx.copy = copy;
        const qsizetype first = items.size();
        // m_grown runs in step with the items from `first` on, one entry per item added.
        m_grown.clear(); // by item from `first` on
        qreal delta = 0;
        qreal growTop = std::numeric_limits<qreal>::max();
        // `add` records the largest growth and the highest bottom edge among the elements that
        // grew. In a counting pass it stores nothing and only tracks the growth.
        auto add = [&](PlacedItem &&item, const LayoutElement &e, qreal grewBy) {
            if (grewBy > Epsilon) {
                delta = std::max(delta, grewBy);
                growTop = std::min(growTop, e.box.bottom());
            }
            if (m_counting)
                return;
            items.append(std::move(item));
            m_grown.append({&e, grewBy});
        };
        for (const LayoutElement &e : band.elements) {
            // An onlyCopy of 0 puts the element in every copy.
            if (e.onlyCopy && e.onlyCopy != copy)
                continue;
            // Counting pages needs only what can make a band taller.
            if (m_counting && !isGrowing(e))
                continue;
            switch (e.kind) {
            case LayoutElement::Kind::Text:
            case LayoutElement::Kind::Field:
            case LayoutElement::Kind::Expression: {
                const bool framed = e.border > 0 || e.fill.isValid();
                PlacedItem text = textItem(e, ctx);
                // Growth is how far the text area goes beyond the box, with the 0.6 mm inset taken
                // off a framed box first. Example: a framed 6 mm box with 9 mm of text grows by 9
                // − 5.4 = 3.6.
                const qreal grewBy = std::max<qreal>(0, text.rect.height() - (framed ? e.box.height() - 0.6 : e.box.height()));
                // The frame is added before its text so its fill lies underneath, and it stretches
                // by the same growth.
                if (framed && !m_counting) {
                    PlacedItem frame;
                    frame.kind = PlacedItem::Kind::Rect;
                    frame.sourceLine = e.line;
                    frame.rect = e.box;
                    frame.rect.setHeight(e.box.height() + grewBy);
                    frame.penWidth = e.border;
                    frame.color = e.color;
                    frame.fill = e.fill;
                    add(std::move(frame), e, grewBy);
                }
                add(std::move(text), e, grewBy);
                break;
            }
            case LayoutElement::Kind::Line: {
                PlacedItem line = placedFrom(PlacedItem::Kind::Line, e);
                line.line = e.segment;
                line.penWidth = e.penWidth;
                line.penStyle = e.penStyle;
                line.color = e.color;
                add(std::move(line), e, 0);
                break;
            }
            case LayoutElement::Kind::Rect: {
                PlacedItem rect = placedFrom(PlacedItem::Kind::Rect, e);
                rect.rect = e.box;
                rect.penWidth = e.penWidth;
                rect.penStyle = e.penStyle;
                rect.color = e.color;
                rect.fill = e.fill;
                add(std::move(rect), e, 0);
                break;
            }
            case LayoutElement::Kind::Image: {
                PlacedItem image = placedFrom(PlacedItem::Kind::Image, e);
                image.rect = e.box;
                image.image = e.image;
                add(std::move(image), e, 0);
                break;
            }
            }
        }
        // Growing texts make the band taller: what stands below them moves
        // down, what reaches the band's bottom edge stretches.
        const qreal height = band.height + std::max<qreal>(0, delta);
        // A counting pass needs only the height.
        if (m_counting) {
            total += height;
            continue;
        }
        const QPointF offset(at.x(), at.y() + total);
        for (qsizetype i = first; i < items.size(); ++i) {
            PlacedItem &it = items[i];
            const Grown &g = m_grown.at(i - first);
            // Only items that did not grow are moved. A line's ends move down if they lie at or
            // below growTop. An item whose box starts at or below growTop moves down, and one that
            // reaches the band's bottom edge gets taller. Example: a text ending at 10 grows by 4,
            // so a text starting at 12 moves to 16 and a rect from 0 to the band's 20 mm bottom
            // becomes 24 tall.
            if (delta > Epsilon && g.grewBy <= Epsilon) {
                if (it.kind == PlacedItem::Kind::Line) {
                    QLineF l = it.line;
                    if (l.y1() >= growTop - Epsilon)
                        l.setP1(l.p1() + QPointF(0, delta));
                    if (l.y2() >= growTop - Epsilon)
                        l.setP2(l.p2() + QPointF(0, delta));
                    it.line = l;
                } else if (g.element->box.top() >= growTop - Epsilon) {
                    it.rect.translate(0, delta);
                } else if (g.element->box.bottom() >= band.height - Epsilon) {
                    it.rect.setHeight(it.rect.height() + delta);
                }
            }
            // Every item then moves from band coordinates to the page: by the left margin, and by
            // the band's y plus the height of the copies above it.
            if (it.kind == PlacedItem::Kind::Line)
                it.line.translate(offset);
            else
                it.rect.translate(offset);
        }
        total += height;
    }
    return total;
}

// Places a band at the cursor without checking whether it fits. It is used for headers, footers
// and a band moved onto a fresh page.
qreal Paginator::put(const Band &band, const Context &ctx)
{
    const qreal height = render(band, ctx, QPointF(m_layout.margins.left(), m_y));
    m_y += height;
    return height;
}

void Paginator::newPage()
{
    // Progress is asked before each page and may cancel the run.
    const int number = ++m_pageNumber;
    if (m_options.progress && !m_options.progress(number))
        throw Cancelled{};
    m_page = Page{};
    // Reserving the largest item count seen so far avoids regrowing the item list on typical
    // pages.
    m_page.items.reserve(m_itemsPerPage);
    m_onPage = Totals{};
    m_y = m_layout.margins.top();
    const Band *footer = m_layout.band(BandType::PageFooter);
    // The body ends above the height kept for the page footer.
    m_bodyBottom = m_layout.pageSize().height() - m_layout.margins.bottom() - (footer ? footer->height : 0);

    // Headers read the current row, or the first row before any has been placed (-1 when there is
    // no data), with the whole-run totals.
    const Context ctx = contextFor(m_row >= 0 ? m_row : (haveRow(0) ? 0 : -1), &wholeRun());
    if (const Band *header = m_layout.band(BandType::PageHeader))
        put(*header, ctx);
    if (number == 1) {
        if (const Band *title = m_layout.band(BandType::Title))
            put(*title, ctx);
    }
    if (const Band *columns = m_layout.band(BandType::ColumnHeader))
        put(*columns, ctx);
    // Open groups whose header repeats show it again at the top of each new page, outer levels
    // first.
    for (const Group &g : m_groups) {
        if (g.open && g.header && g.header->repeat)
            put(*g.header, contextFor(ctx.row, &g.totals));
    }
    // m_bodyTop marks where the body starts, which lets place() tell whether the page has body
    // content yet.
    m_bodyTop = m_y;
}

void Paginator::finishPage()
{
    if (const Band *footer = m_layout.band(BandType::PageFooter)) {
        // The footer is pinned above the bottom margin whatever the body's height, and it shows
        // the totals of this page's rows.
        m_y = m_layout.pageSize().height() - m_layout.margins.bottom() - footer->height;
        put(*footer, contextFor(m_row, &m_onPage));
    }
    m_itemsPerPage = std::max<int>(m_itemsPerPage, int(m_page.items.size()));
    // In a counting pass pages are thrown away; a sink that returns false stops the run.
    if (!m_counting && m_sink && !m_sink->page(std::move(m_page), m_pageNumber))
        throw Stopped{};
    m_page = Page{};
}

void Paginator::place(const Band &band, const Context &ctx, qreal keepWithNext)
{
    // A band placed on a page with no body yet stays there even when it is too tall, so an
    // oversized band cannot cause an endless run of new pages.
    const bool hasBody = m_y > m_bodyTop + Epsilon;
    const qsizetype before = m_page.items.size();
    // The band is rendered first to learn its height, growth included. If it does not fit, its
    // items are removed and it is rendered again on the new page.
    const qreal height = render(band, ctx, QPointF(m_layout.margins.left(), m_y));
    const bool breakNow = hasBody
        && (m_breakPending || band.newPageBefore || m_y + height + keepWithNext > m_bodyBottom + Epsilon);
    m_breakPending = false;
    if (breakNow) {
        m_page.items.resize(before); // the band goes onto the next page
        finishPage();
        newPage();
        put(band, ctx); // its page number may show
    } else {
        m_y += height;
    }
    // A break after this band takes effect when the next band is placed, so if no band follows, no
    // empty page is started.
    m_breakPending = band.newPageAfter;
}

void Paginator::openGroup(int level, int row)
{
    Group &g = m_groups[level];
    g.begin = row;
    g.end = row + 1;
    auto sameKeys = [&](int a, int b) {
        for (int l = 0; l <= level; ++l) {
            const int c = m_groups.at(l).column;
            if (mainValue(a, c).toString() != mainValue(b, c).toString())
                return false;
        }
        return true;
    };
    // The group's rows are read ahead (and held) for its count and sums.
    while (haveRow(g.end) && sameKeys(row, g.end))
        ++g.end;
    // The totals cover the whole group, read ahead, so a header can show the group's count and
    // sums.
    g.totals = Totals{};
    for (int r = g.begin; r < g.end; ++r)
        addRow(g.totals, r);
    g.open = true;
    if (g.header) {
        // A group header never stays alone at the bottom of a page.
        const Band *detail = m_layout.band(BandType::Detail);
        // keepWithNext is one detail band's height. Example: an 8 mm header with a 5 mm detail
        // band needs 13 mm left on the page.
        place(*g.header, contextFor(row, &g.totals), detail ? detail->height : 0);
    }
}

void Paginator::closeGroups(int fromLevel, int lastRow)
{
    // Inner levels close first, so footers print from the innermost outward. Each footer shows its
    // group's totals with the group's last row.
    for (int level = int(m_groups.size()) - 1; level >= fromLevel; --level) {
        Group &g = m_groups[level];
        if (g.footer)
            place(*g.footer, contextFor(lastRow, &g.totals));
        g.open = false;
    }
}

void Paginator::pass(PageSink *sink)
{
    m_sink = sink;
    m_pageNumber = 0;
    m_row = -1;
    m_breakPending = false;
    m_all = Totals{};
    // Groups are reset between passes, and their totals are rebuilt when they open.
    for (Group &g : m_groups)
        g.open = false;
    startRows();

    newPage();
    const Band *detail = m_layout.band(BandType::Detail);
    const Band *sub = m_layout.band(BandType::SubDetail);
    const Band *subSummary = m_layout.band(BandType::SubDetailSummary);
    int r = 0;
    for (; haveRow(r); ++r) {
        int changed = 0;
        // `changed` is the outermost level whose key text differs from the previous row, or the
        // number of groups when none differs. That level and all inner ones close and reopen.
        // Example: with levels region and city, a new city in the same region gives changed = 1.
        if (r > 0) {
            changed = int(m_groups.size());
            for (int l = 0; l < m_groups.size(); ++l) {
                const int c = m_groups.at(l).column;
                if (mainValue(r - 1, c).toString() != mainValue(r, c).toString()) {
                    changed = l;
                    break;
                }
            }
            closeGroups(changed, r - 1);
        }
        m_row = r;
        for (int l = changed; l < m_groups.size(); ++l)
            openGroup(l, r);

        const Totals one = single(r);
        // Rows exist only when a detail band supplied m_main, so `detail` is set here.
        place(*detail, contextFor(r, &one));
        // The row is counted after it is placed, so it adds to the totals of the page it actually
        // landed on.
        add(m_onPage, one);
        add(m_all, one);

        if (sub) {
            const QVector<int> &linked = linkedRows(r);
            for (int s : linked) {
                // Each sub row is placed alone with a one-row list, so its counts and sums cover
                // only that row.
                const QVector<int> only{s};
                Context sc = contextFor(r, nullptr);
                sc.subRow = s;
                sc.subRows = &only;
                place(*sub, sc);
            }
            if (subSummary) {
                Context sc = contextFor(r, nullptr);
                // The summary gets every linked row, and its plain sub columns read the last
                // linked row, or nothing when there are none.
                sc.subRow = linked.isEmpty() ? -1 : linked.last();
                sc.subRows = &linked;
                place(*subSummary, sc);
            }
        }
        // What is behind the current row and its open groups is let go.
        int keep = r;
        // Open groups keep their rows from their first row onward, because openGroup() read them
        // ahead.
        for (const Group &g : m_groups) {
            if (g.open)
                keep = std::min(keep, g.begin);
        }
        releaseBefore(keep);
    }
    // `r` is now the number of rows, so r − 1 is the last row.
    if (r > 0)
        closeGroups(0, r - 1);
    if (const Band *summary = m_layout.band(BandType::Summary))
        place(*summary, contextFor(m_row, &m_all));
    finishPage();
}

Paginator::Outcome Paginator::run(PageSink &sink)
{
    Outcome outcome;
    resolve();
    try {
        // A counting pass runs first when the page count must be known while laying out, or when
        // the sink cannot fill in the page-count mark itself.
        if (m_countFirst && (m_wholeFirst || !sink.fillsPageCount())) {
            m_counting = true;
            pass(nullptr);
            m_counting = false;
            // The page number left by the counting pass is the number of pages.
            m_pageCount = m_pageNumber;
            m_pageCountKnown = true;
            m_whole = m_all;
            m_haveWhole = true;
        }
        pass(&sink);
        outcome.pages = m_pageNumber;
    } catch (const Cancelled &) {
        // A streamed detail view may not have been read to its end, so it is finished here.
        if (m_main && m_main->isStreamed())
            m_main->stream()->finish();
        outcome.cancelled = true;
    } catch (const Stopped &) {
        if (m_main && m_main->isStreamed())
            m_main->stream()->finish();
        // A stopped run still reports the pages already sent.
        outcome.pages = m_pageNumber;
    }
    m_counting = false;
    return outcome;
}

PageModel Paginator::run()
{
    PageModel model = PageModel::describing(m_layout);
    KeepPages keep(model);
    // A cancelled run gives a model with no pages and the cancelled flag set.
    if (run(keep).cancelled) {
        model.pages.clear();
        model.cancelled = true;
    }
    return model;
}
