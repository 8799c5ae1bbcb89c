#pragma once

#include "data/money.h"
#include "layout/dataview.h"
#include "layout/layout.h"
#include "layout/pagemodel.h"
#include "layout/textmeasure.h"

#include <QDate>
#include <QHash>

#include <deque>
#include <functional>

struct PaginateOptions
{
    QDate today = QDate::currentDate();
    // Called as each page is begun, with its number; returning false cancels
    // the run. A layout that prints the page count is laid out twice (first
    // only to count its pages), and this is called on both passes.
    std::function<bool(int page)> progress;
};

// Takes the pages of a run one by one, in order; each is released after it.
class PageSink
{
public:
    virtual ~PageSink() = default;
    // False ends the run here (the pages after it are not wanted).
    virtual bool page(Page &&page, int number) = 0;
    // A sink that can fill in the page count once the last page is done
    // takes texts holding Paginator::PageCountMark in its place, and the run
    // needs no counting pass for them.
    virtual bool fillsPageCount() const { return false; }
};

// Lays a layout out over its data views, page after page: a page is handed to
// the sink when it is finished and nothing of it is kept. The detail view is
// read row by row (a streamed view straight from its statement); only a group
// being printed is held, to print its count and sums in its header. Throws
// LayoutError, naming the element's line, when the layout asks for a view or
// column the caller did not hand over.
class Paginator
{
public:
    // Stands for the page count in a text when the sink fills it in.
    static constexpr QChar PageCountMark = QChar(0xE000);

    Paginator(const Layout &layout, const DataViews &views, PaginateOptions options = {});
    ~Paginator();

    struct Outcome
    {
        int pages = 0; // handed to the sink
        bool cancelled = false;
    };
    Outcome run(PageSink &sink);
    // Every page kept in the model: for tests and short runs.
    PageModel run();

private:
    // Count and sums (by column of the detail view) of the rows a band covers.
    struct Totals
    {
        int count = 0;
        QVector<Money> sums;
    };
    struct Context
    {
        int row = -1;    // detail view
        int subRow = -1; // sub-detail view
        int copy = 1;
        const Totals *totals = nullptr;           // the detail rows the band counts and sums...
        const QVector<int> *subRows = nullptr;    // ...or these sub-detail rows
    };
    // An item placed by the band being rendered, with its element.
    struct Grown
    {
        const LayoutElement *element = nullptr;
        qreal grewBy = 0;
    };
    struct ColumnRef
    {
        const DataView *view = nullptr;
        int column = -1;
        QString lastIn; // the last text formatted for it, and what it gave
        QString lastOut;
    };
    struct Group
    {
        int column = -1;
        const Band *header = nullptr;
        const Band *footer = nullptr;
        int begin = 0;
        int end = 0;
        Totals totals;
        bool open = false;
    };

    void resolve();
    const DataView *needView(const QString &name, int line);
    int needColumn(const DataView *view, const QString &column, int line) const;
    const DataView *defaultView(const Band &band, bool forSum) const;
    void needsWholeRun(const Band &band, const TextPiece &piece, const ColumnRef &ref);

    // The detail rows, read as needed and let go once behind the run.
    void startRows();
    bool haveRow(int row);
    QVariant mainValue(int row, int column);
    void releaseBefore(int row);
    void addRow(Totals &totals, int row);
    void add(Totals &totals, const Totals &more);
    Totals single(int row);
    const Totals &wholeRun() const { return m_haveWhole ? m_whole : m_all; }

    Context contextFor(int row, const Totals *totals) const;
    QString evaluate(const LayoutElement &element, const Context &ctx);
    QString formatted(const TextPiece &piece, ColumnRef &ref, const QVariant &value);
    QVariant sum(const ColumnRef &ref, const Context &ctx);
    // Places the band's items on the page with its top left corner at `at`
    // (nothing when counting); gives its height.
    qreal render(const Band &band, const Context &ctx, QPointF at);
    PlacedItem textItem(const LayoutElement &element, const Context &ctx);

    void pass(PageSink *sink);
    void newPage();
    void finishPage();
    qreal put(const Band &band, const Context &ctx); // at the run's place, which moves down
    void place(const Band &band, const Context &ctx, qreal keepWithNext = 0);
    void openGroup(int level, int row);
    void closeGroups(int fromLevel, int lastRow);
    const QVector<int> &linkedRows(int row);

    const Layout &m_layout;
    const DataViews &m_views;
    PaginateOptions m_options;
    TextMeasure m_measure;

    const DataView *m_main = nullptr;
    const DataView *m_sub = nullptr;
    std::deque<DataView> m_collected; // streamed views other than the detail, read whole
    QHash<const DataView *, const DataView *> m_collectedFor;
    int m_masterLink = -1;
    QHash<QString, QVector<int>> m_linked;
    QVector<Group> m_groups;
    QHash<const TextPiece *, ColumnRef> m_refs;
    QVector<int> m_mainColumns; // read from the detail view
    QVector<int> m_countColumns; // read by the counting pass
    QVector<int> m_sumColumns;  // summed from it
    bool m_countFirst = false;  // a first pass counts the pages (and the whole run's totals)
    bool m_wholeFirst = false;  // ...needed for the whole run's totals, or for a growing text with the count
    bool m_pageCountKnown = false;

    // The run in progress.
    bool m_counting = false;
    PageSink *m_sink = nullptr;
    std::deque<QVariantList> m_window; // detail rows from m_windowBase on
    int m_windowBase = 0;
    int m_nextMemoryRow = 0;
    bool m_rowsDone = false;
    Page m_page;
    QVector<Grown> m_grown; // of the band being rendered
    int m_itemsPerPage = 64; // most a page has held: room made for the next
    int m_pageNumber = 0;
    int m_pageCount = 0; // known on the second pass
    qreal m_y = 0;
    qreal m_bodyTop = 0;
    qreal m_bodyBottom = 0;
    int m_row = -1;
    bool m_breakPending = false;
    Totals m_all;  // the rows so far
    Totals m_onPage;
    Totals m_whole; // every row, from the counting pass
    bool m_haveWhole = false;
};
