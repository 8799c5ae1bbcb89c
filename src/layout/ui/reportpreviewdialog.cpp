#include "reportpreviewdialog.h"

#include "layout/pagepainter.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QScrollBar>
#include <QSet>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

constexpr int Gap = 12;          // px between pages and around them
constexpr int KeptPages = 8;     // pages read back and kept while in view

} // namespace

// Lays the pages out one under the other at the zoom and draws only those in
// the viewport; a page is read from the model when it first shows.
class PagesView : public QAbstractScrollArea
{
public:
    explicit PagesView(const PageModel &model, QWidget *parent) : QAbstractScrollArea(parent), m_model(model)
    {
        viewport()->setBackgroundRole(QPalette::Dark);
        viewport()->setAutoFillBackground(true);
        verticalScrollBar()->setSingleStep(40);
    }

    qreal zoom() const { return m_zoom; }
    void setZoom(qreal zoom)
    {
        const int page = topPage();
        m_zoom = zoom;
        updateBars();
        scrollToPage(page);
        viewport()->update();
    }

    QSizeF pagePixels() const
    {
        const qreal dpiX = viewport()->logicalDpiX() / 25.4 * m_zoom;
        const qreal dpiY = viewport()->logicalDpiY() / 25.4 * m_zoom;
        return {m_model.pageSize.width() * dpiX, m_model.pageSize.height() * dpiY};
    }
    int pitch() const { return qCeil(pagePixels().height()) + Gap; }

    int topPage() const { return std::clamp(verticalScrollBar()->value() / std::max(1, pitch()), 0, m_model.pageCount() - 1); }
    void scrollToPage(int page) { verticalScrollBar()->setValue(page * pitch()); }
    int drawn() const { return int(m_drawn.size()); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QAbstractScrollArea::resizeEvent(event);
        updateBars();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(viewport());
        const QSizeF size = pagePixels();
        const int left = std::max(Gap, (viewport()->width() - qCeil(size.width())) / 2) - horizontalScrollBar()->value();
        const int top = verticalScrollBar()->value();
        for (int page = top / std::max(1, pitch()); page < m_model.pageCount(); ++page) {
            const int y = Gap + page * pitch() - top;
            if (y > viewport()->height())
                break;
            const QRectF paper(left, y, size.width(), size.height());
            painter.fillRect(paper.translated(3, 3), QColor(0, 0, 0, 60));
            painter.fillRect(paper, Qt::white);
            painter.save();
            painter.translate(paper.topLeft());
            painter.scale(m_zoom, m_zoom);
            m_pages.paint(painter, pageAt(page), m_model.color);
            painter.restore();
        }
    }

private:
    const Page &pageAt(int index)
    {
        auto it = m_kept.find(index);
        if (it == m_kept.end()) {
            if (m_kept.size() >= KeptPages)
                m_kept.erase(m_kept.begin());
            it = m_kept.insert(index, m_model.page(index));
            m_drawn.insert(index);
        }
        return *it;
    }

    void updateBars()
    {
        const QSizeF size = pagePixels();
        const int height = m_model.pageCount() * pitch() + Gap;
        verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
        verticalScrollBar()->setPageStep(viewport()->height());
        horizontalScrollBar()->setRange(0, std::max(0, qCeil(size.width()) + 2 * Gap - viewport()->width()));
        horizontalScrollBar()->setPageStep(viewport()->width());
    }

    const PageModel &m_model;
    PagePainter m_pages; // keeps the lines it laid out, for the next pages and zooms
    qreal m_zoom = 1.0;
    QHash<int, Page> m_kept;
    QSet<int> m_drawn;
};

ReportPreviewDialog::ReportPreviewDialog(const PageModel &model, QWidget *parent)
    : QDialog(parent), m_model(model), m_printer(QPrinter::HighResolution)
{
    setWindowTitle(QStringLiteral("Zelvarin - Visualização dos recibos"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *tools = new QToolBar(this);
    layout->addWidget(tools);
    m_view = new PagesView(model, this);
    layout->addWidget(m_view, 1);

    QAction *printAction = tools->addAction(QStringLiteral("&Imprimir"));
    printAction->setShortcut(QKeySequence::Print);
    connect(printAction, &QAction::triggered, this, &ReportPreviewDialog::printPages);
    tools->addSeparator();
    QAction *zoomIn = tools->addAction(QStringLiteral("Ampliar"));
    zoomIn->setShortcut(QKeySequence::ZoomIn);
    connect(zoomIn, &QAction::triggered, this, [this] { setZoomFactor(zoomFactor() * 1.25); });
    QAction *zoomOut = tools->addAction(QStringLiteral("Reduzir"));
    zoomOut->setShortcut(QKeySequence::ZoomOut);
    connect(zoomOut, &QAction::triggered, this, [this] { setZoomFactor(zoomFactor() / 1.25); });
    QAction *actual = tools->addAction(QStringLiteral("100%"));
    connect(actual, &QAction::triggered, this, [this] { setZoomFactor(1.0); });
    tools->addSeparator();
    QAction *first = tools->addAction(QStringLiteral("Primeira"));
    connect(first, &QAction::triggered, this, [this] { showPage(1); });
    QAction *last = tools->addAction(QStringLiteral("Última"));
    connect(last, &QAction::triggered, this, [this] { showPage(pageCount()); });
    tools->addSeparator();
    m_status = new QLabel(this);
    tools->addWidget(m_status);
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, &ReportPreviewDialog::updateStatus);
    updateStatus();
}

ReportPreviewDialog::~ReportPreviewDialog() = default;

qreal ReportPreviewDialog::zoomFactor() const
{
    return m_view->zoom();
}

void ReportPreviewDialog::setZoomFactor(qreal factor)
{
    m_view->setZoom(std::clamp<qreal>(factor, 0.1, 8.0));
}

int ReportPreviewDialog::currentPage() const
{
    return m_model.pageCount() == 0 ? 0 : m_view->topPage() + 1;
}

void ReportPreviewDialog::showPage(int page)
{
    m_view->scrollToPage(std::clamp(page, 1, std::max(1, pageCount())) - 1);
}

int ReportPreviewDialog::drawnPages() const
{
    return m_view->drawn();
}

QAbstractScrollArea *ReportPreviewDialog::pagesView() const
{
    return m_view;
}

void ReportPreviewDialog::printPages()
{
    QPrintDialog dialog(&m_printer, this);
    dialog.setMinMax(1, std::max(1, pageCount()));
    if (dialog.exec() == QDialog::Accepted && print)
        print(m_printer);
}

void ReportPreviewDialog::updateStatus()
{
    m_status->setText(QStringLiteral("  Página %1 de %2").arg(currentPage()).arg(pageCount()));
}
