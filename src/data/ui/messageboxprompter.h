#pragma once

#include "data/prompter.h"

#include <QPointer>
#include <QWidget>

// Message boxes and the text prompt, parented to a window.
class MessageBoxPrompter : public Prompter
{
public:
    explicit MessageBoxPrompter(QWidget *parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget *parent) { m_parent = parent; }

    Answer showBox(const QString &caption, const QString &text, Icon icon, Buttons buttons) override;
    bool inputQuery(const QString &caption, const QString &prompt, QString &value) override;
    using Prompter::showError;
    void showError(const QString &text, const QString &details) override;

private:
    QWidget *parentWidget() const;
    QPointer<QWidget> m_parent;
};
