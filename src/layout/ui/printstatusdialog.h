#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// "Status da impressão": the page being generated or printed, and Cancelar.
// Shown without blocking while the work runs; the work asks cancelled().
class PrintStatusDialog : public QDialog
{
public:
    explicit PrintStatusDialog(QWidget *parent = nullptr);

    void generating(int page);
    void printing(int page);
    bool cancelled() const { return m_cancelled; }

    QLabel *statusLabel;
    QPushButton *cancelButton;

protected:
    void reject() override;

private:
    void show(const QString &text);
    bool m_cancelled = false;
};
