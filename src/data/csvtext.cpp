#include "csvtext.h"

namespace CsvText {

namespace {
template<typename Char>
bool numeric(const Char *p, qsizetype n)
{
    qsizetype i = 0;
    if (i < n && (p[i] == '-' || p[i] == '+'))
        ++i;
    bool digits = false;
    while (i < n && p[i] >= '0' && p[i] <= '9') {
        ++i;
        digits = true;
    }
    if (i < n && (p[i] == '.' || p[i] == ',')) {
        ++i;
        while (i < n && p[i] >= '0' && p[i] <= '9') {
            ++i;
            digits = true;
        }
    }
    return digits && i == n;
}

template<typename Char>
bool formula(const Char *p, qsizetype n)
{
    // A spreadsheet skips leading blanks before it looks for a formula.
    qsizetype i = 0;
    bool controls = false;
    while (i < n && (p[i] == '\t' || p[i] == '\r' || p[i] == ' ')) {
        controls = controls || p[i] != ' ';
        ++i;
    }
    if (i >= n)
        return controls;
    const Char c = p[i];
    if (c != '=' && c != '+' && c != '-' && c != '@')
        return false;
    return i > 0 || !numeric(p, n);
}

template<typename Char>
bool needsQuotes(const Char *p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] == ';' || p[i] == '"' || p[i] == '\n' || p[i] == '\r')
            return true;
    }
    return false;
}
} // namespace

bool isFormula(QStringView text)
{
    return formula(text.utf16(), text.size());
}

bool isFormula(QByteArrayView utf8)
{
    return formula(utf8.data(), utf8.size());
}

QString cell(const QString &text)
{
    const bool guard = isFormula(text);
    if (!guard && !needsQuotes(text.utf16(), text.size()))
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return guard ? QStringLiteral("\"'") + quoted + u'"' : u'"' + quoted + u'"';
}

void append(QByteArray &out, QByteArrayView utf8)
{
    const bool guard = isFormula(utf8);
    if (!guard && !needsQuotes(utf8.data(), utf8.size())) {
        out.append(utf8);
        return;
    }
    out += guard ? "\"'" : "\"";
    for (const char c : utf8) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

} // namespace CsvText
