#include "web/httpconnection.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// An address as the audit trail and the proxy list write it: an IPv4 client
// of an IPv6 socket as IPv4.
void addressOf(const sockaddr_storage &address, std::string *text, int *port)
{
    char buffer[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto *in = reinterpret_cast<const sockaddr_in *>(&address);
        inet_ntop(AF_INET, &in->sin_addr, buffer, sizeof buffer);
        *port = ntohs(in->sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto *in6 = reinterpret_cast<const sockaddr_in6 *>(&address);
        if (IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr))
            inet_ntop(AF_INET, &in6->sin6_addr.s6_addr[12], buffer, sizeof buffer);
        else
            inet_ntop(AF_INET6, &in6->sin6_addr, buffer, sizeof buffer);
        *port = ntohs(in6->sin6_port);
    }
    *text = buffer;
}

// Waits for the socket; false when the time ran out or it failed.
bool waitFor(int socket, short events, std::chrono::milliseconds wait)
{
    pollfd p{socket, events, 0};
    for (;;) {
        const int r = ::poll(&p, 1, int(wait.count()));
        if (r < 0 && errno == EINTR)
            continue;
        return r > 0 && (p.revents & (events | POLLHUP)) != 0 && (p.revents & (POLLERR | POLLNVAL)) == 0;
    }
}

} // namespace

HttpConnection::HttpConnection(int socket, SSL_CTX *tls, HttpRequestParser::Limits limits)
    : m_socket(socket), m_tlsContext(tls), m_established(tls == nullptr), m_parser(limits)
{
    ::fcntl(m_socket, F_SETFL, ::fcntl(m_socket, F_GETFL) | O_NONBLOCK);
    // Every answer without delay: a keep-alive answer otherwise waits for
    // the client's acknowledgement of the one before.
    const int yes = 1;
    ::setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(m_socket, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        addressOf(address, &m_peer, &m_peerPort);
    length = sizeof address;
    if (::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        addressOf(address, &m_local, &m_localPort);
}

HttpConnection::~HttpConnection()
{
    if (m_ssl) {
        if (m_established && !m_closing) {
            ERR_clear_error();
            SSL_shutdown(m_ssl); // a close notify, if it fits; never waited for
        }
        SSL_free(m_ssl);
    }
    ::close(m_socket);
}

bool HttpConnection::started() const
{
    if (!m_established)
        return m_handshakeStarted;
    return m_parser.started() || !m_pending.empty();
}

HttpConnection::Step HttpConnection::advance()
{
    if (m_closing)
        return drain();
    if (!m_established)
        return handshake();
    return readRequest();
}

HttpConnection::Step HttpConnection::handshake()
{
    if (!m_handshakeStarted) {
        unsigned char first = 0;
        const ssize_t n = ::recv(m_socket, &first, 1, MSG_PEEK);
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? Step::WaitRead : Step::Closed;
        if (n == 0)
            return Step::Closed;
        m_handshakeStarted = true;
        // A TLS record starts with its type (22, a handshake); a request in
        // the clear, with its method's first letter.
        if (first >= 'A' && first <= 'Z') {
            m_plain = true;
            m_established = true;
            return readRequest();
        }
        m_ssl = SSL_new(m_tlsContext);
        if (!m_ssl || SSL_set_fd(m_ssl, m_socket) != 1)
            return Step::Closed;
        SSL_set_accept_state(m_ssl);
    }
    ERR_clear_error();
    const int r = SSL_do_handshake(m_ssl);
    if (r == 1) {
        m_established = true;
        return readRequest();
    }
    switch (SSL_get_error(m_ssl, r)) {
    case SSL_ERROR_WANT_READ:
        return Step::WaitRead;
    case SSL_ERROR_WANT_WRITE:
        return Step::WaitWrite;
    default:
        m_closing = true; // nothing more is said on it
        return Step::Closed;
    }
}

long HttpConnection::receive(char *into, std::size_t size, Step *wait)
{
    if (tls()) {
        ERR_clear_error();
        const int r = SSL_read(m_ssl, into, int(std::min<std::size_t>(size, INT_MAX)));
        if (r > 0)
            return r;
        switch (SSL_get_error(m_ssl, r)) {
        case SSL_ERROR_WANT_READ:
            *wait = Step::WaitRead;
            return -1;
        case SSL_ERROR_WANT_WRITE:
            *wait = Step::WaitWrite;
            return -1;
        case SSL_ERROR_ZERO_RETURN:
            return 0;
        default:
            m_closing = true;
            *wait = Step::Closed;
            return -1;
        }
    }
    for (;;) {
        const ssize_t n = ::recv(m_socket, into, size, 0);
        if (n >= 0)
            return long(n);
        if (errno == EINTR)
            continue;
        *wait = errno == EAGAIN || errno == EWOULDBLOCK ? Step::WaitRead : Step::Closed;
        return -1;
    }
}

HttpConnection::Step HttpConnection::readRequest()
{
    using State = HttpRequestParser::State;
    if (!m_pending.empty() && m_parser.state() != State::Done) {
        const std::size_t used = m_parser.feed(m_pending.data(), m_pending.size());
        m_pending.erase(0, used);
    }
    char buffer[16 * 1024];
    while (m_parser.state() == State::Head || m_parser.state() == State::Body) {
        if (!m_continueSent && m_parser.awaitsContinue()) {
            m_continueSent = true;
            writeNow("HTTP/1.1 100 Continue\r\n\r\n");
        }
        Step wait = Step::Closed;
        const long n = receive(buffer, sizeof buffer, &wait);
        if (n < 0)
            return wait;
        if (n == 0)
            return Step::Closed;
        const std::size_t used = m_parser.feed(buffer, std::size_t(n));
        if (used < std::size_t(n))
            m_pending.append(buffer + used, std::size_t(n) - used);
    }
    if (m_parser.state() == State::Refused)
        return Step::Refused;
    return m_plain ? Step::PlainOnTls : Step::Ready;
}

httplib::Request HttpConnection::request()
{
    httplib::Request request = m_parser.take();
    request.remote_addr = m_peer;
    request.remote_port = m_peerPort;
    request.local_addr = m_local;
    request.local_port = m_localPort;
    m_continueSent = false;
    return request;
}

bool HttpConnection::write(std::string_view data, std::chrono::milliseconds wait)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const std::size_t left = std::min<std::size_t>(data.size() - done, INT_MAX);
        if (tls()) {
            ERR_clear_error();
            const int r = SSL_write(m_ssl, data.data() + done, int(left));
            if (r > 0) {
                done += std::size_t(r);
                continue;
            }
            const int error = SSL_get_error(m_ssl, r);
            if (error == SSL_ERROR_WANT_WRITE && waitFor(m_socket, POLLOUT, wait))
                continue;
            if (error == SSL_ERROR_WANT_READ && waitFor(m_socket, POLLIN, wait))
                continue;
            m_closing = true;
            return false;
        }
        const ssize_t n = ::send(m_socket, data.data() + done, left, MSG_NOSIGNAL);
        if (n > 0) {
            done += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(m_socket, POLLOUT, wait))
            continue;
        return false;
    }
    return true;
}

void HttpConnection::writeNow(std::string_view data)
{
    if (!m_established)
        return; // nothing can be said in the middle of a TLS handshake
    if (tls()) {
        ERR_clear_error();
        SSL_write(m_ssl, data.data(), int(std::min<std::size_t>(data.size(), INT_MAX)));
        return;
    }
    ::send(m_socket, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

void HttpConnection::close()
{
    if (m_ssl && m_established && !m_closing) {
        ERR_clear_error();
        SSL_shutdown(m_ssl);
    }
    m_closing = true;
    ::shutdown(m_socket, SHUT_WR);
}

HttpConnection::Step HttpConnection::drain()
{
    // What the client still sends is read and dropped until it closes, so
    // that the answer already written is not lost to a reset.
    char buffer[16 * 1024];
    for (;;) {
        const ssize_t n = ::recv(m_socket, buffer, sizeof buffer, 0);
        if (n > 0) {
            m_drained += std::size_t(n);
            if (m_drained > MaxDrained)
                return Step::Closed;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return Step::WaitRead;
        return Step::Closed;
    }
}
