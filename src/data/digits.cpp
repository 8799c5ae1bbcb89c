#include "digits.h"

#include <sqlite3.h>

#include <string>

QString digitsOnly(const QString &text)
{
    QString digits = QStringLiteral("");
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits += c;
    }
    return digits;
}

namespace Digits {

namespace {

void digitsFunction(sqlite3_context *context, int, sqlite3_value **values)
{
    if (sqlite3_value_type(values[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(values[0]));
    const QString digits = digitsOnly(QString::fromUtf8(text, sqlite3_value_bytes(values[0])));
    const QByteArray utf8 = digits.toUtf8();
    sqlite3_result_text(context, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

} // namespace

void install(sqlite3 *connection)
{
    if (connection)
        sqlite3_create_function_v2(connection, Function, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   &digitsFunction, nullptr, nullptr, nullptr);
}

} // namespace Digits
