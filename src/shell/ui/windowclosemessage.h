#pragma once

#include <QAbstractNativeEventFilter>
#include <QtGlobal>

#include <functional>

class QWidget;

// The window manager's request to close a window (the X in its frame) reaches
// the program as an X11 client message. Qt drops that request for a window
// that a modal window blocks, so the main window's X would do nothing while a
// registry window is open. This filter hands the request to the main window,
// which then asks whether to close everything, as when nothing blocks it.
class WindowCloseMessage : public QAbstractNativeEventFilter
{
public:
    struct Atoms
    {
        quint32 protocols = 0;   // WM_PROTOCOLS
        quint32 deleteWindow = 0; // WM_DELETE_WINDOW
    };

    // `closeRequested` runs, from the event loop, when the window manager
    // asks to close `window` while a modal window blocks it.
    WindowCloseMessage(QWidget *window, std::function<void()> closeRequested);

    // Installs the filter where the program runs on X11; elsewhere (tests'
    // offscreen platform, Wayland) it does nothing and returns null.
    static WindowCloseMessage *install(QWidget *window, std::function<void()> closeRequested);

    // True when the X event `event` is the window manager's close request for `window`.
    static bool isCloseRequest(const void *event, quint32 window, const Atoms &atoms);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    QWidget *m_window;
    std::function<void()> m_closeRequested;
    Atoms m_atoms;
};
