#pragma once

#include "layout/pagemodel.h"

#include <QDialog>
#include <QHash>
#include <QPrinter>

#include <functional>

class QAbstractScrollArea;
class QLabel;
class PagesView;

// "Visualização dos recibos": the pages one under the other, each drawn when
// it comes into view, so that a report of thousands of pages opens at once.
// Printing goes through the print dialog and then `print`.
class ReportPreviewDialog : public QDialog
{
public:
    explicit ReportPreviewDialog(const PageModel &model, QWidget *parent = nullptr);
    ~ReportPreviewDialog() override;

    int pageCount() const { return m_model.pageCount(); }
    qreal zoomFactor() const;
    void setZoomFactor(qreal factor);
    // The page at the top of the view, from 1.
    int currentPage() const;
    void showPage(int page);
    // How many different pages have been drawn since it opened.
    int drawnPages() const;

    // Set up by the caller (paper, colour, job name); printing draws on it.
    QPrinter *printer() { return &m_printer; }
    std::function<void(QPrinter &)> print;

    QAbstractScrollArea *pagesView() const;

private:
    void printPages();
    void updateStatus();

    const PageModel &m_model;
    QPrinter m_printer;
    PagesView *m_view;
    QLabel *m_status;
};
