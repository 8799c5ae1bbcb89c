#include "buttonkeys.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QWidget>

ButtonKeys::ButtonKeys(QWidget *window) : QObject(window), m_window(window) {}

void ButtonKeys::addKey(int key, QAbstractButton *button)
{
    if (!button)
        return;
    addKey(key, [button] { return button->isEnabled(); }, [button] { button->click(); });
}

void ButtonKeys::addKey(int key, std::function<bool()> enabled, std::function<void()> action)
{
    m_bindings.append({key, false, std::move(enabled), std::move(action)});
}

void ButtonKeys::addMnemonics(const QList<QAbstractButton *> &buttons)
{
    for (QAbstractButton *button : buttons) {
        if (!button)
            continue;
        const QString text = button->text();
        const int amp = text.indexOf(u'&');
        if (amp < 0 || amp + 1 >= text.size())
            continue;
        const int key = Qt::Key_A + (text.at(amp + 1).toUpper().unicode() - u'A');
        m_bindings.append({key, true, [button] { return button->isEnabled(); }, [button] { button->click(); }});
    }
}

void ButtonKeys::install()
{
    m_window->installEventFilter(this);
    const auto children = m_window->findChildren<QWidget *>();
    for (QWidget *w : children)
        w->installEventFilter(this);
}

const ButtonKeys::Binding *ButtonKeys::match(QObject *watched, QEvent *event) const
{
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || w->window() != m_window)
        return nullptr; // a drop-down list or another window
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool alt = key->modifiers() & Qt::AltModifier;
    for (const Binding &b : m_bindings) {
        if (b.key == key->key() && (!b.alt || alt))
            return &b;
    }
    return nullptr;
}

bool ButtonKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    const Binding *b = match(watched, event);
    if (!b)
        return false;
    event->accept();
    // A ShortcutOverride accepted here brings the key press to us instead of
    // to a button's own mnemonic, which would act later and even when disabled
    // type the letter into the field.
    if (event->type() == QEvent::KeyPress && b->enabled())
        b->action();
    return true;
}
