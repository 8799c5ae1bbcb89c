#include "collation.h"
#include "sqliteraw.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace Collation {

namespace {

// The base letter of a Latin-1 letter, in upper case (à -> A, ç -> C).
char32_t fold(char32_t c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') ? c - 32 : c;
    static constexpr char table[] = // U+00C0 to U+00FF
        "AAAAAAACEEEEIIII"  // C0-CF
        "DNOOOOO*OUUUUYTS"  // D0-DF
        "AAAAAAACEEEEIIII"  // E0-EF
        "DNOOOOO/OUUUUYTY"; // F0-FF
    if (c >= 0xC0 && c <= 0xFF)
        return char32_t(table[c - 0xC0]);
    return c;
}

// Next code point of UTF-8 text; malformed bytes stand for themselves.
char32_t next(const unsigned char *&p, const unsigned char *end)
{
    const unsigned char b = *p++;
    if (b < 0x80)
        return b;
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    if (extra == 0 || end - p < extra)
        return b;
    char32_t c = b & (0x3F >> extra);
    while (extra--)
        c = (c << 6) | (*p++ & 0x3F);
    return c;
}

int compareUtf8(int lengthA, const void *a, int lengthB, const void *b)
{
    auto *pa = static_cast<const unsigned char *>(a), *ea = pa + lengthA;
    auto *pb = static_cast<const unsigned char *>(b), *eb = pb + lengthB;
    while (pa < ea && pb < eb) {
        const char32_t ca = fold(next(pa, ea)), cb = fold(next(pb, eb));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (pa < ea || pb < eb)
        return pa < ea ? 1 : -1;
    // Equal but for accents and case: the bytes decide, so the order is total.
    const int common = std::min(lengthA, lengthB);
    const int bytes = std::memcmp(a, b, size_t(common));
    if (bytes != 0)
        return bytes;
    return lengthA == lengthB ? 0 : (lengthA < lengthB ? -1 : 1);
}

int collate(void *, int lengthA, const void *a, int lengthB, const void *b)
{
    return compareUtf8(lengthA, a, lengthB, b);
}

void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// ptbr_fold(text): the text as the collation compares it.
void foldFunction(sqlite3_context *context, int, sqlite3_value **values)
{
    if (sqlite3_value_type(values[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    auto *p = sqlite3_value_text(values[0]);
    const auto *end = p + sqlite3_value_bytes(values[0]);
    std::string out;
    out.reserve(size_t(end - p));
    while (p < end)
        appendUtf8(out, fold(next(p, end)));
    sqlite3_result_text(context, out.data(), int(out.size()), SQLITE_TRANSIENT);
}

} // namespace

QString folded(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        c = QChar(char16_t(fold(c.unicode())));
    return out;
}

void install(const QSqlDatabase &db)
{
    if (sqlite3 *connection = SqliteRaw::handleOf(db))
        install(connection);
}

void install(sqlite3 *connection)
{
    if (!connection)
        return;
    sqlite3_create_collation_v2(connection, Name, SQLITE_UTF8, nullptr, &collate, nullptr);
    sqlite3_create_function_v2(connection, FoldFunction, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               &foldFunction, nullptr, nullptr, nullptr);
}

} // namespace Collation
