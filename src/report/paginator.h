#pragma once

#include "report/dataview.h"
#include "report/layout.h"
#include "report/pagemodel.h"
#include "report/textmeasure.h"

#include <QDate>
#include <QHash>

#include <functional>

struct PaginateOptions
{
    QDate today = QDate::currentDate();
    // Called as each page is begun, with its number; returning false cancels
    // the run (the model comes back with `cancelled` set and no pages).
    std::function<bool(int page)> progress;
};

// Lays a layout out over its data views: a pure function from (layout, views,
// options) to the page model. Throws LayoutError, naming the element's line,
// when the layout asks for a view or column the caller did not hand over.
class Paginator
{
public:
    Paginator(const Layout &layout, const DataViews &views, PaginateOptions options = {});
    ~Paginator();
    PageModel run();

private:
    struct Scope
    {
        const DataView *view = nullptr;
        const QVector<int> *rows = nullptr; // or the range below
        int begin = 0;
        int end = 0;
    };
    struct Context
    {
        int row = -1;    // detail view
        int subRow = -1; // sub-detail view
        int copy = 1;
        Scope scope;
    };
    struct Rendered
    {
        QVector<PlacedItem> items;
        qreal height = 0;
    };
    struct ColumnRef
    {
        const DataView *view = nullptr;
        int column = -1;
    };
    struct Group
    {
        int column = -1;
        const Band *header = nullptr;
        const Band *footer = nullptr;
        int begin = 0;
        int end = 0;
        bool open = false;
    };

    void resolve();
    const DataView *needView(const QString &name, int line) const;
    int needColumn(const DataView *view, const QString &column, int line) const;
    const DataView *defaultView(const Band &band, bool forSum) const;

    Context contextFor(int row) const;
    Scope allRows(const DataView *view) const;
    QString evaluate(const LayoutElement &element, const Context &ctx) const;
    QVariant sum(const ColumnRef &ref, const Context &ctx) const;
    Rendered render(const Band &band, const Context &ctx);
    PlacedItem textItem(const LayoutElement &element, const Context &ctx) const;

    void newPage();
    void finishPage();
    void put(const Rendered &rendered);
    void place(const Band &band, const Context &ctx, qreal keepWithNext = 0);
    void openGroup(int level, int row);
    void closeGroups(int fromLevel, int lastRow);
    const QVector<int> &linkedRows(int row) const;
    void fillPageCounts();

    const Layout &m_layout;
    const DataViews &m_views;
    PaginateOptions m_options;
    TextMeasure m_measure;

    const DataView *m_main = nullptr;
    const DataView *m_sub = nullptr;
    int m_masterLink = -1;
    QHash<QString, QVector<int>> m_linked;
    QVector<Group> m_groups;
    QHash<const TextPiece *, ColumnRef> m_refs;

    PageModel m_model;
    qreal m_y = 0;
    qreal m_bodyTop = 0;
    qreal m_bodyBottom = 0;
    int m_row = -1;
    bool m_breakPending = false;
    QVector<int> m_pageRows;
};
