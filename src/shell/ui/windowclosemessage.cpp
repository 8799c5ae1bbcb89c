#include "windowclosemessage.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {
quint32 internAtom(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, quint16(qstrlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply)
        return 0;
    const quint32 atom = reply->atom;
    std::free(reply);
    return atom;
}
} // namespace

WindowCloseMessage::WindowCloseMessage(QWidget *window, std::function<void()> closeRequested)
    : m_window(window), m_closeRequested(std::move(closeRequested))
{
}

WindowCloseMessage *WindowCloseMessage::install(QWidget *window, std::function<void()> closeRequested)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return nullptr;
    auto *filter = new WindowCloseMessage(window, std::move(closeRequested));
    filter->m_atoms.protocols = internAtom(x11->connection(), "WM_PROTOCOLS");
    filter->m_atoms.deleteWindow = internAtom(x11->connection(), "WM_DELETE_WINDOW");
    if (!filter->m_atoms.protocols || !filter->m_atoms.deleteWindow) {
        delete filter;
        return nullptr;
    }
    qGuiApp->installNativeEventFilter(filter);
    return filter;
}

bool WindowCloseMessage::isCloseRequest(const void *event, quint32 window, const Atoms &atoms)
{
    const auto *generic = static_cast<const xcb_generic_event_t *>(event);
    if ((generic->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto *message = static_cast<const xcb_client_message_event_t *>(event);
    return message->format == 32 && message->window == window && message->type == atoms.protocols
        && message->data.data32[0] == atoms.deleteWindow;
}

bool WindowCloseMessage::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || !m_window->isVisible())
        return false;
    // Unblocked, Qt delivers the request itself.
    QWindow *modal = QGuiApplication::modalWindow();
    if (!modal || modal == m_window->windowHandle())
        return false;
    if (!isCloseRequest(message, quint32(m_window->winId()), m_atoms))
        return false;
    QTimer::singleShot(0, m_window, m_closeRequested);
    return true;
}
