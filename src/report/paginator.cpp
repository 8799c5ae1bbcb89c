#include "paginator.h"

#include "data/money.h"
#include "report/layouterror.h"

#include <limits>

namespace {

constexpr qreal Epsilon = 0.01;
// Stands for the page count until the last page is known.
const QChar PageCountMark(0xE000);

struct Cancelled
{
};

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

const DataView *Paginator::needView(const QString &name, int line) const
{
    const DataView *view = m_views.find(name);
    if (!view) {
        const QStringList given = m_views.names();
        throw LayoutError::at(m_layout.fileName, line,
                              QStringLiteral("a visão de dados \"%1\" não foi fornecida (fornecidas: %2)")
                                  .arg(name, given.isEmpty() ? QStringLiteral("nenhuma") : given.join(u", ")));
    }
    return view;
}

int Paginator::needColumn(const DataView *view, const QString &column, int line) const
{
    const int c = view->columnIndex(column);
    if (c < 0)
        throw LayoutError::at(m_layout.fileName, line,
                              QStringLiteral("a visão de dados \"%1\" não tem a coluna \"%2\" (colunas: %3)")
                                  .arg(view->name(), column, view->columns().join(u", ")));
    return c;
}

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

void Paginator::resolve()
{
    if (const Band *detail = m_layout.band(BandType::Detail))
        m_main = needView(detail->view, detail->line);
    if (const Band *sub = m_layout.band(BandType::SubDetail)) {
        m_sub = needView(sub->view, sub->line);
        const int link = needColumn(m_sub, sub->linkColumn, sub->line);
        m_masterLink = needColumn(m_main, sub->masterColumn, sub->line);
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

    for (const Band &band : m_layout.bands) {
        for (const LayoutElement &e : band.elements) {
            for (const TextPiece &p : e.pieces) {
                if (p.kind != TextPiece::Kind::Column && p.kind != TextPiece::Kind::Sum)
                    continue;
                ColumnRef ref;
                ref.view = p.view.isEmpty() ? defaultView(band, p.kind == TextPiece::Kind::Sum) : needView(p.view, e.line);
                if (!ref.view)
                    throw LayoutError::at(m_layout.fileName, e.line,
                                          QStringLiteral("a coluna \"%1\" não diz de que visão de dados vem "
                                                         "(escreva visão.%1)")
                                              .arg(p.column));
                ref.column = needColumn(ref.view, p.column, e.line);
                m_refs.insert(&p, ref);
            }
        }
    }
}

const QVector<int> &Paginator::linkedRows(int row) const
{
    static const QVector<int> none;
    if (!m_sub || row < 0)
        return none;
    auto it = m_linked.constFind(m_main->value(row, m_masterLink).toString());
    return it == m_linked.cend() ? none : *it;
}

Paginator::Scope Paginator::allRows(const DataView *view) const
{
    Scope s;
    s.view = view;
    s.begin = 0;
    s.end = view ? view->rowCount() : 0;
    return s;
}

Paginator::Context Paginator::contextFor(int row) const
{
    Context ctx;
    ctx.row = row;
    ctx.scope = allRows(m_main);
    return ctx;
}

QVariant Paginator::sum(const ColumnRef &ref, const Context &ctx) const
{
    Money total;
    auto add = [&](int row) {
        const QVariant v = ref.view->value(row, ref.column);
        if (!v.isNull())
            total += Money::fromReais(v.toDouble());
    };
    if (ref.view == ctx.scope.view) {
        if (ctx.scope.rows) {
            for (int r : *ctx.scope.rows)
                add(r);
        } else {
            for (int r = ctx.scope.begin; r < ctx.scope.end; ++r)
                add(r);
        }
    } else if (ref.view == m_sub && ctx.row >= 0) {
        for (int r : linkedRows(ctx.row))
            add(r);
    } else {
        for (int r = 0; r < ref.view->rowCount(); ++r)
            add(r);
    }
    return total.toReais();
}

QString Paginator::evaluate(const LayoutElement &element, const Context &ctx) const
{
    QString out;
    for (const TextPiece &p : element.pieces) {
        switch (p.kind) {
        case TextPiece::Kind::Literal:
            out += p.text;
            break;
        case TextPiece::Kind::Column: {
            const ColumnRef ref = m_refs.value(&p);
            int row = 0;
            if (ref.view == m_main)
                row = ctx.row;
            else if (ref.view == m_sub)
                row = ctx.subRow;
            if (row >= 0 && row < ref.view->rowCount())
                out += p.format.apply(ref.view->value(row, ref.column));
            break;
        }
        case TextPiece::Kind::Variable:
            out += m_layout.variables.value(p.text);
            break;
        case TextPiece::Kind::PageNumber:
            out += p.format.apply(int(m_model.pages.size()));
            break;
        case TextPiece::Kind::PageCount:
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
            if (p.format.kind() == FieldFormat::Kind::Text) {
                QString error;
                out += FieldFormat::parse(QStringLiteral("number:2"), &error)->apply(total);
            } else {
                out += p.format.apply(total);
            }
            break;
        }
        case TextPiece::Kind::Count: {
            const int n = ctx.scope.rows ? int(ctx.scope.rows->size()) : ctx.scope.end - ctx.scope.begin;
            out += p.format.apply(n);
            break;
        }
        }
    }
    return out;
}

PlacedItem Paginator::textItem(const LayoutElement &e, const Context &ctx) const
{
    PlacedItem item = placedFrom(PlacedItem::Kind::Text, e);
    item.text = evaluate(e, ctx);
    item.rect = e.box;
    if (e.border > 0 || e.fill.isValid())
        item.rect = e.box.adjusted(0.8, 0.3, -0.8, -0.3);
    item.font = e.font;
    item.align = e.align;
    item.valign = e.valign;
    item.wrap = e.wrap;
    item.fit = e.fit;
    item.color = e.color;
    m_measure.layout(item);
    return item;
}

Paginator::Rendered Paginator::render(const Band &band, const Context &base)
{
    Rendered out;
    Context ctx = base;
    for (int copy = 1; copy <= band.copies; ++copy) {
        ctx.copy = copy;
        struct Entry
        {
            PlacedItem item;
            const LayoutElement *element;
            qreal grewBy;
        };
        QVector<Entry> entries;
        for (const LayoutElement &e : band.elements) {
            if (e.onlyCopy && e.onlyCopy != copy)
                continue;
            switch (e.kind) {
            case LayoutElement::Kind::Text:
            case LayoutElement::Kind::Field:
            case LayoutElement::Kind::Expression: {
                const bool framed = e.border > 0 || e.fill.isValid();
                PlacedItem text = textItem(e, ctx);
                const qreal grewBy = std::max<qreal>(0, text.rect.height() - (framed ? e.box.height() - 0.6 : e.box.height()));
                if (framed) {
                    PlacedItem frame;
                    frame.kind = PlacedItem::Kind::Rect;
                    frame.sourceLine = e.line;
                    frame.rect = e.box;
                    frame.rect.setHeight(e.box.height() + grewBy);
                    frame.penWidth = e.border;
                    frame.color = e.color;
                    frame.fill = e.fill;
                    entries.append({frame, &e, grewBy});
                }
                entries.append({text, &e, grewBy});
                break;
            }
            case LayoutElement::Kind::Line: {
                PlacedItem line = placedFrom(PlacedItem::Kind::Line, e);
                line.line = e.segment;
                line.penWidth = e.penWidth;
                line.penStyle = e.penStyle;
                line.color = e.color;
                entries.append({line, &e, 0});
                break;
            }
            case LayoutElement::Kind::Rect: {
                PlacedItem rect = placedFrom(PlacedItem::Kind::Rect, e);
                rect.rect = e.box;
                rect.penWidth = e.penWidth;
                rect.penStyle = e.penStyle;
                rect.color = e.color;
                rect.fill = e.fill;
                entries.append({rect, &e, 0});
                break;
            }
            case LayoutElement::Kind::Image: {
                PlacedItem image = placedFrom(PlacedItem::Kind::Image, e);
                image.rect = e.box;
                image.image = e.image;
                entries.append({image, &e, 0});
                break;
            }
            }
        }
        // Growing texts make the band taller: what stands below them moves
        // down, what reaches the band's bottom edge stretches.
        qreal delta = 0;
        qreal growTop = std::numeric_limits<qreal>::max();
        for (const Entry &en : entries) {
            if (en.grewBy > Epsilon) {
                delta = std::max(delta, en.grewBy);
                growTop = std::min(growTop, en.element->box.bottom());
            }
        }
        const qreal height = band.height + std::max<qreal>(0, delta);
        if (delta > Epsilon) {
            for (Entry &en : entries) {
                if (en.grewBy > Epsilon)
                    continue;
                PlacedItem &it = en.item;
                if (it.kind == PlacedItem::Kind::Line) {
                    QLineF l = it.line;
                    if (l.y1() >= growTop - Epsilon)
                        l.setP1(l.p1() + QPointF(0, delta));
                    if (l.y2() >= growTop - Epsilon)
                        l.setP2(l.p2() + QPointF(0, delta));
                    it.line = l;
                } else if (en.element->box.top() >= growTop - Epsilon) {
                    it.rect.translate(0, delta);
                } else if (en.element->box.bottom() >= band.height - Epsilon) {
                    it.rect.setHeight(it.rect.height() + delta);
                }
            }
        }
        for (Entry &en : entries) {
            if (en.item.kind == PlacedItem::Kind::Line)
                en.item.line.translate(0, out.height);
            else
                en.item.rect.translate(0, out.height);
            out.items.append(std::move(en.item));
        }
        out.height += height;
    }
    return out;
}

void Paginator::put(const Rendered &rendered)
{
    Page &page = m_model.pages.last();
    const QPointF offset(m_layout.margins.left(), m_y);
    for (PlacedItem item : rendered.items) {
        if (item.kind == PlacedItem::Kind::Line)
            item.line.translate(offset);
        else
            item.rect.translate(offset);
        page.items.append(std::move(item));
    }
    m_y += rendered.height;
}

void Paginator::newPage()
{
    const int number = int(m_model.pages.size()) + 1;
    if (m_options.progress && !m_options.progress(number))
        throw Cancelled{};
    m_model.pages.append(Page{});
    m_pageRows.clear();
    m_y = m_layout.margins.top();
    const Band *footer = m_layout.band(BandType::PageFooter);
    m_bodyBottom = m_layout.pageSize().height() - m_layout.margins.bottom() - (footer ? footer->height : 0);

    Context ctx = contextFor(m_row >= 0 ? m_row : (m_main && m_main->rowCount() > 0 ? 0 : -1));
    if (const Band *header = m_layout.band(BandType::PageHeader))
        put(render(*header, ctx));
    if (number == 1) {
        if (const Band *title = m_layout.band(BandType::Title))
            put(render(*title, ctx));
    }
    if (const Band *columns = m_layout.band(BandType::ColumnHeader))
        put(render(*columns, ctx));
    for (const Group &g : m_groups) {
        if (g.open && g.header && g.header->repeat) {
            Context gc = ctx;
            gc.scope.begin = g.begin;
            gc.scope.end = g.end;
            put(render(*g.header, gc));
        }
    }
    m_bodyTop = m_y;
}

void Paginator::finishPage()
{
    const Band *footer = m_layout.band(BandType::PageFooter);
    if (!footer)
        return;
    Context ctx = contextFor(m_row);
    ctx.scope.rows = &m_pageRows;
    m_y = m_layout.pageSize().height() - m_layout.margins.bottom() - footer->height;
    put(render(*footer, ctx));
}

void Paginator::place(const Band &band, const Context &ctx, qreal keepWithNext)
{
    const bool hasBody = m_y > m_bodyTop + Epsilon;
    Rendered rendered = render(band, ctx);
    const bool breakNow = hasBody
        && (m_breakPending || band.newPageBefore || m_y + rendered.height + keepWithNext > m_bodyBottom + Epsilon);
    m_breakPending = false;
    if (breakNow) {
        finishPage();
        newPage();
        rendered = render(band, ctx); // its page number may show
    }
    put(rendered);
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
            if (m_main->value(a, c).toString() != m_main->value(b, c).toString())
                return false;
        }
        return true;
    };
    while (g.end < m_main->rowCount() && sameKeys(row, g.end))
        ++g.end;
    g.open = true;
    if (g.header) {
        Context ctx = contextFor(row);
        ctx.scope.begin = g.begin;
        ctx.scope.end = g.end;
        // A group header never stays alone at the bottom of a page.
        const Band *detail = m_layout.band(BandType::Detail);
        place(*g.header, ctx, detail ? detail->height : 0);
    }
}

void Paginator::closeGroups(int fromLevel, int lastRow)
{
    for (int level = int(m_groups.size()) - 1; level >= fromLevel; --level) {
        Group &g = m_groups[level];
        if (g.footer) {
            Context ctx = contextFor(lastRow);
            ctx.scope.begin = g.begin;
            ctx.scope.end = g.end;
            place(*g.footer, ctx);
        }
        g.open = false;
    }
}

void Paginator::fillPageCounts()
{
    const QString count = QString::number(m_model.pages.size());
    for (Page &page : m_model.pages) {
        for (PlacedItem &item : page.items) {
            if (item.kind == PlacedItem::Kind::Text && item.text.contains(PageCountMark)) {
                item.text.replace(PageCountMark, count);
                m_measure.layout(item);
            }
        }
    }
}

PageModel Paginator::run()
{
    m_model = PageModel();
    m_model.title = m_layout.title;
    m_model.pageSize = m_layout.pageSize();
    m_model.landscape = m_layout.landscape;
    m_model.paperName = m_layout.paperName;
    m_model.color = m_layout.color;
    resolve();
    try {
        newPage();
        const Band *detail = m_layout.band(BandType::Detail);
        const Band *sub = m_layout.band(BandType::SubDetail);
        const Band *subSummary = m_layout.band(BandType::SubDetailSummary);
        const int rows = m_main ? m_main->rowCount() : 0;
        for (int r = 0; r < rows; ++r) {
            int changed = 0;
            if (r > 0) {
                changed = int(m_groups.size());
                for (int l = 0; l < m_groups.size(); ++l) {
                    const int c = m_groups.at(l).column;
                    if (m_main->value(r - 1, c).toString() != m_main->value(r, c).toString()) {
                        changed = l;
                        break;
                    }
                }
                closeGroups(changed, r - 1);
            }
            m_row = r;
            for (int l = changed; l < m_groups.size(); ++l)
                openGroup(l, r);

            Context ctx = contextFor(r);
            ctx.scope.begin = r;
            ctx.scope.end = r + 1;
            place(*detail, ctx);
            m_pageRows.append(r);

            if (sub) {
                const QVector<int> &linked = linkedRows(r);
                for (int s : linked) {
                    Context sc = contextFor(r);
                    sc.subRow = s;
                    sc.scope.view = m_sub;
                    sc.scope.begin = s;
                    sc.scope.end = s + 1;
                    place(*sub, sc);
                }
                if (subSummary) {
                    Context sc = contextFor(r);
                    sc.subRow = linked.isEmpty() ? -1 : linked.last();
                    sc.scope.view = m_sub;
                    sc.scope.rows = &linked;
                    place(*subSummary, sc);
                }
            }
        }
        if (rows > 0)
            closeGroups(0, rows - 1);
        if (const Band *summary = m_layout.band(BandType::Summary))
            place(*summary, contextFor(m_row));
        finishPage();
    } catch (const Cancelled &) {
        PageModel cancelled;
        cancelled.title = m_model.title;
        cancelled.pageSize = m_model.pageSize;
        cancelled.cancelled = true;
        return cancelled;
    }
    fillPageCounts();
    return std::move(m_model);
}
