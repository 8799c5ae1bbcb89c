#pragma once

#include <httplib.h>

#include <cstddef>
#include <string>

// One HTTP/1.1 request read from bytes as they arrive, in any pieces: the
// request line, the headers, and a body framed by Content-Length or chunked,
// each held to its limit as it comes (a chunked body is counted while it is
// decoded, not after). A framing that could be read two ways (both
// Content-Length and Transfer-Encoding, two lengths, a folded header) is
// refused, so no proxy in front reads it otherwise.
class HttpRequestParser
{
public:
    struct Limits
    {
        std::size_t maxHead = 32 * 1024; // request line and headers
        std::size_t maxBody = 16 * 1024 * 1024;
    };
    enum class State { Head, Body, Done, Refused };

    explicit HttpRequestParser(Limits limits) : m_limits(limits) {}

    // Takes bytes up to the end of the request; returns how many it took
    // (what follows belongs to the next request).
    std::size_t feed(const char *data, std::size_t size);

    State state() const { return m_state; }
    // Whether any byte of this request has arrived.
    bool started() const { return m_started; }
    // The head is read and its body is still to come after
    // "Expect: 100-continue": the client waits for a word to send it.
    bool awaitsContinue() const;
    // Refused: the status that says why (400, 413, 414, 431, 501, 505).
    int refusal() const { return m_refusal; }
    const std::string &why() const { return m_why; }

    // Done: the request (method, target, path, params, version, headers,
    // body); the parser is ready for the next one.
    httplib::Request take();

private:
    enum class Chunk { Size, Data, DataEnd, Trailer };
    bool line(std::string text);
    bool requestLine(const std::string &text);
    bool header(const std::string &text);
    bool headEnded();
    std::size_t body(const char *data, std::size_t size);
    void refuse(int status, std::string why);

    Limits m_limits;
    State m_state = State::Head;
    bool m_started = false;
    bool m_requestLine = false;
    std::size_t m_headSize = 0;
    std::string m_line;
    httplib::Request m_request;
    bool m_chunked = false;
    Chunk m_chunk = Chunk::Size;
    std::size_t m_remaining = 0; // of the body, or of the chunk being read
    int m_refusal = 0;
    std::string m_why;
};
