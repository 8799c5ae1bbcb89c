#pragma once

#include <QList>
#include <QObject>

#include <functional>

class QAbstractButton;
class QWidget;

// Keys a window sees before its focused control: function keys (modifiers
// ignored) and the Alt letters of its buttons. A key acts only while its
// button is enabled; a key that belongs to the window never reaches the
// control, enabled or not.
class ButtonKeys : public QObject
{
public:
    explicit ButtonKeys(QWidget *window);

    // `key` presses `button` (Qt::Key_F2, Qt::Key_Escape ...).
    void addKey(int key, QAbstractButton *button);
    // `key` runs `action` while `enabled` answers true.
    void addKey(int key, std::function<bool()> enabled, std::function<void()> action);
    // Alt plus the marked letter of each button's caption presses it.
    void addMnemonics(const QList<QAbstractButton *> &buttons);
    // Watches the window and every control in it (call once they exist).
    void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Binding
    {
        int key;
        bool alt;
        std::function<bool()> enabled;
        std::function<void()> action;
    };
    const Binding *match(QObject *watched, QEvent *event) const;

    QWidget *m_window;
    QList<Binding> m_bindings;
};
