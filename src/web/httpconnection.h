#pragma once

#include "web/httprequestparser.h"

#include <chrono>
#include <string>
#include <string_view>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

// A client's connection to HttpServer, its socket never blocking: the
// server's loop advances it as bytes arrive (the TLS handshake, then the
// request through its parser) and a worker writes the answer, waiting for
// the socket at most a given time each time. On the TLS port, a client that
// speaks plain HTTP is noticed by its first byte and its request read in the
// clear, so that it can be told where to go.
class HttpConnection
{
public:
    using Clock = std::chrono::steady_clock;

    // Takes the socket; `tls` null for plain HTTP.
    HttpConnection(int socket, SSL_CTX *tls, HttpRequestParser::Limits limits);
    ~HttpConnection();
    HttpConnection(const HttpConnection &) = delete;
    HttpConnection &operator=(const HttpConnection &) = delete;

    enum class Step {
        WaitRead,   // wait for the socket to be readable, then advance again
        WaitWrite,  // the same, writable (a TLS handshake)
        Ready,      // a whole request: request()
        PlainOnTls, // a whole request in the clear on the TLS port: request()
        Refused,    // the request's framing or size is refused: refusal()
        Closed,     // the client went away, or the handshake failed
    };
    // Reads what has arrived, never blocking.
    Step advance();
    // Whether any byte of the current request (or of the TLS handshake) has
    // arrived: an idle keep-alive connection has none.
    bool started() const;
    int refusal() const { return m_parser.refusal(); }
    const std::string &refusalReason() const { return m_parser.why(); }
    // The request read, with the peer's and the local address; the next one
    // is read by advance() again.
    httplib::Request request();

    // Writes all of `data`, waiting at most `wait` each time the socket is
    // full; false when the client went away or did not read in time.
    bool write(std::string_view data, std::chrono::milliseconds wait);
    // Whatever fits now, for an answer given by the loop before closing.
    void writeNow(std::string_view data);
    // Ends the conversation after an answer the client may not wait for
    // (a refusal while its body still arrives): the sending side is shut,
    // and advance() reads and drops what still comes until the client
    // closes, so that the answer is not lost to a reset.
    void close();
    bool closing() const { return m_closing; }

    int socket() const { return m_socket; }
    bool tls() const { return m_tlsContext != nullptr && !m_plain; }

    // Kept by the server.
    Clock::time_point deadline;
    int answered = 0;

private:
    Step handshake();
    Step readRequest();
    long receive(char *into, std::size_t size, Step *wait);
    Step drain();

    static constexpr std::size_t MaxDrained = 1024 * 1024;

    int m_socket;
    SSL_CTX *m_tlsContext;
    SSL *m_ssl = nullptr;
    bool m_plain = false;       // plain HTTP arrived on the TLS port
    bool m_established = false; // TLS: handshake done; plain: always
    bool m_handshakeStarted = false;
    bool m_continueSent = false;
    bool m_closing = false;
    std::size_t m_drained = 0;
    HttpRequestParser m_parser;
    std::string m_pending; // bytes read past the end of the request before
    std::string m_peer;
    int m_peerPort = -1;
    std::string m_local;
    int m_localPort = -1;
};
