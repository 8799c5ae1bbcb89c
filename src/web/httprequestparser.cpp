#include "web/httprequestparser.h"

#include <algorithm>
#include <cstring>

namespace {

// A chunk's size line, its end, a trailer line.
constexpr std::size_t MaxChunkLine = 4096;
constexpr std::size_t MaxHeaders = 100;

bool isToken(const std::string &text)
{
    static const char *const Others = "!#$%&'*+-.^_`|~";
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isalnum(c) || std::strchr(Others, c) != nullptr;
    });
}

std::string trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool sameText(std::string a, const char *b)
{
    std::transform(a.begin(), a.end(), a.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return a == b;
}

// Takes bytes up to and including a line feed into `line`; true once the
// line is whole (its CR LF or LF removed).
bool takeLine(const char *data, std::size_t size, std::size_t *used, std::string *line)
{
    const char *start = data + *used;
    const void *end = std::memchr(start, '\n', size - *used);
    const std::size_t take = end ? std::size_t(static_cast<const char *>(end) - start) + 1 : size - *used;
    line->append(start, take);
    *used += take;
    if (!end)
        return false;
    line->pop_back();
    if (!line->empty() && line->back() == '\r')
        line->pop_back();
    return true;
}

} // namespace

std::size_t HttpRequestParser::feed(const char *data, std::size_t size)
{
    std::size_t used = 0;
    if (size > 0)
        m_started = true;
    while (used < size && (m_state == State::Head || m_state == State::Body)) {
        if (m_state == State::Body) {
            used += body(data + used, size - used);
            continue;
        }
        const std::size_t before = used;
        const bool whole = takeLine(data, size, &used, &m_line);
        m_headSize += used - before;
        if (m_headSize > m_limits.maxHead) {
            if (m_requestLine)
                refuse(431, "headers too large");
            else
                refuse(414, "request line too long");
            break;
        }
        if (!whole)
            break;
        std::string text;
        text.swap(m_line);
        if (text.find('\r') != std::string::npos || text.find('\0') != std::string::npos) {
            refuse(400, "a bare CR or NUL in the head");
            break;
        }
        if (!line(text))
            break;
    }
    return used;
}

bool HttpRequestParser::awaitsContinue() const
{
    return m_state == State::Body && m_request.body.empty() && (!m_chunked || m_chunk == Chunk::Size)
        && m_line.empty() && sameText(m_request.get_header_value("Expect"), "100-continue");
}

bool HttpRequestParser::line(std::string text)
{
    if (!m_requestLine) {
        if (text.empty())
            return true; // a stray line end before the request is allowed
        return requestLine(text);
    }
    if (text.empty())
        return headEnded();
    return header(text);
}

bool HttpRequestParser::requestLine(const std::string &text)
{
    const auto first = text.find(' ');
    const auto second = first == std::string::npos ? std::string::npos : text.find(' ', first + 1);
    if (second == std::string::npos || text.find(' ', second + 1) != std::string::npos) {
        refuse(400, "malformed request line");
        return false;
    }
    m_request.method = text.substr(0, first);
    m_request.target = text.substr(first + 1, second - first - 1);
    m_request.version = text.substr(second + 1);
    static const char *const Methods[] = {"GET", "HEAD", "POST", "PUT", "DELETE", "OPTIONS", "PATCH"};
    if (!isToken(m_request.method)) {
        refuse(400, "malformed method");
        return false;
    }
    if (std::none_of(std::begin(Methods), std::end(Methods),
                     [&](const char *m) { return m_request.method == m; })) {
        refuse(501, "method not implemented");
        return false;
    }
    if (m_request.version != "HTTP/1.1" && m_request.version != "HTTP/1.0") {
        refuse(m_request.version.rfind("HTTP/", 0) == 0 ? 505 : 400, "HTTP version");
        return false;
    }
    const bool controls = std::any_of(m_request.target.begin(), m_request.target.end(),
                                      [](unsigned char c) { return c < 0x21 || c == 0x7f; });
    if (controls || (m_request.target.rfind('/', 0) != 0 && m_request.target != "*")) {
        refuse(400, "malformed target");
        return false;
    }
    std::string target = m_request.target;
    if (const auto hash = target.find('#'); hash != std::string::npos)
        target.erase(hash);
    const auto query = target.find('?');
    m_request.path = httplib::detail::decode_url(target.substr(0, query), false);
    if (query != std::string::npos)
        httplib::detail::parse_query_text(target.substr(query + 1), m_request.params);
    m_requestLine = true;
    return true;
}

bool HttpRequestParser::header(const std::string &text)
{
    if (text.front() == ' ' || text.front() == '\t') {
        refuse(400, "folded header");
        return false;
    }
    const auto colon = text.find(':');
    if (colon == std::string::npos || !isToken(text.substr(0, colon))) {
        refuse(400, "malformed header");
        return false;
    }
    if (m_request.headers.size() >= MaxHeaders) {
        refuse(431, "too many headers");
        return false;
    }
    m_request.headers.emplace(text.substr(0, colon), trimmed(text.substr(colon + 1)));
    return true;
}

bool HttpRequestParser::headEnded()
{
    const std::size_t encodings = m_request.get_header_value_count("Transfer-Encoding");
    const std::size_t lengths = m_request.get_header_value_count("Content-Length");
    if (encodings > 0 && lengths > 0) {
        refuse(400, "both Content-Length and Transfer-Encoding");
        return false;
    }
    if (encodings > 0) {
        if (encodings > 1 || !sameText(m_request.get_header_value("Transfer-Encoding"), "chunked")) {
            refuse(501, "transfer encoding not implemented");
            return false;
        }
        m_chunked = true;
        m_chunk = Chunk::Size;
        m_state = State::Body;
        return true;
    }
    if (lengths > 0) {
        const std::string length = m_request.get_header_value("Content-Length");
        for (std::size_t i = 0; i < lengths; ++i) {
            if (m_request.get_header_value("Content-Length", i) != length) {
                refuse(400, "two lengths");
                return false;
            }
        }
        if (length.empty() || length.size() > 18
            || !std::all_of(length.begin(), length.end(), [](unsigned char c) { return std::isdigit(c); })) {
            refuse(400, "malformed Content-Length");
            return false;
        }
        const unsigned long long size = std::stoull(length);
        if (size > m_limits.maxBody) {
            refuse(413, "body too large");
            return false;
        }
        m_remaining = std::size_t(size);
        m_state = size > 0 ? State::Body : State::Done;
        return true;
    }
    m_state = State::Done;
    return true;
}

std::size_t HttpRequestParser::body(const char *data, std::size_t size)
{
    if (!m_chunked) {
        const std::size_t n = std::min(size, m_remaining);
        m_request.body.append(data, n);
        m_remaining -= n;
        if (m_remaining == 0)
            m_state = State::Done;
        return n;
    }
    std::size_t used = 0;
    while (used < size && m_state == State::Body) {
        if (m_chunk == Chunk::Data) {
            const std::size_t n = std::min(size - used, m_remaining);
            m_request.body.append(data + used, n);
            used += n;
            m_remaining -= n;
            if (m_remaining == 0)
                m_chunk = Chunk::DataEnd;
            continue;
        }
        const std::size_t before = used;
        const bool whole = takeLine(data, size, &used, &m_line);
        if (m_chunk == Chunk::Trailer)
            m_headSize += used - before;
        if (m_line.size() > MaxChunkLine || m_headSize > m_limits.maxHead) {
            refuse(m_chunk == Chunk::Trailer ? 431 : 400, "chunk line too long");
            break;
        }
        if (!whole)
            break;
        std::string text;
        text.swap(m_line);
        switch (m_chunk) {
        case Chunk::Size: {
            const std::string digits = trimmed(text.substr(0, text.find(';')));
            if (digits.empty() || digits.size() > 15
                || !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isxdigit(c); })) {
                refuse(400, "malformed chunk size");
                break;
            }
            const std::size_t n = std::size_t(std::stoull(digits, nullptr, 16));
            if (n > m_limits.maxBody - m_request.body.size()) {
                refuse(413, "body too large");
                break;
            }
            m_remaining = n;
            m_chunk = n > 0 ? Chunk::Data : Chunk::Trailer;
            break;
        }
        case Chunk::DataEnd:
            if (!text.empty()) {
                refuse(400, "chunk longer than its size");
                break;
            }
            m_chunk = Chunk::Size;
            break;
        case Chunk::Trailer:
            if (text.empty())
                m_state = State::Done; // trailers are read and left out
            break;
        case Chunk::Data:
            break;
        }
    }
    return used;
}

void HttpRequestParser::refuse(int status, std::string why)
{
    m_state = State::Refused;
    m_refusal = status;
    m_why = std::move(why);
}

httplib::Request HttpRequestParser::take()
{
    httplib::Request request = std::move(m_request);
    m_request = httplib::Request();
    m_state = State::Head;
    m_started = false;
    m_requestLine = false;
    m_headSize = 0;
    m_line.clear();
    m_chunked = false;
    m_chunk = Chunk::Size;
    m_remaining = 0;
    return request;
}
