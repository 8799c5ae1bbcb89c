#pragma once

#include <QDialog>

// A working window: fixed size, centred, modal. Whatever closes it (title-bar
// button, ESC, accept/reject) asks canClose() first and runs windowClosing() once.
class WorkingDialog : public QDialog
{
public:
    explicit WorkingDialog(QWidget *parent = nullptr);
    void done(int result) override;

protected:
    virtual bool canClose() { return true; }
    virtual void windowClosing() {}
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool m_framed = false;
    bool m_closeConfirmed = false; // closeEvent asked already; done() does not ask again
};
