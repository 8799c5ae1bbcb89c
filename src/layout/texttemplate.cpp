#include "texttemplate.h"

#include <QRegularExpression>

namespace TextTemplate {

namespace {

bool validName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral(R"(^[A-Za-z_][A-Za-z0-9_]*$)"));
    return re.match(name).hasMatch();
}

// "Total" or "view.Total" into the piece's view and column.
bool splitColumn(const QString &text, TextPiece &piece, QString *error)
{
    const QString t = text.trimmed();
    const qsizetype dot = t.indexOf(u'.');
    piece.view = dot < 0 ? QString() : t.left(dot);
    piece.column = dot < 0 ? t : t.mid(dot + 1);
    if ((dot >= 0 && !validName(piece.view)) || !validName(piece.column)) {
        *error = QStringLiteral("nome de coluna inválido \"%1\"").arg(t);
        return false;
    }
    return true;
}

} // namespace

std::optional<TextPiece> parseValue(const QString &input, bool expressionsOnly, QString *error)
{
    TextPiece piece;
    QString text = input;
    const qsizetype bar = text.indexOf(u'|');
    if (bar >= 0) {
        const auto format = FieldFormat::parse(text.mid(bar + 1), error);
        if (!format)
            return std::nullopt;
        piece.format = *format;
        text = text.left(bar);
    }
    text = text.trimmed();
    if (text.isEmpty()) {
        *error = QStringLiteral("valor vazio entre chaves");
        return std::nullopt;
    }
    if (text.startsWith(u'$')) {
        piece.kind = TextPiece::Kind::Variable;
        piece.text = text.mid(1).trimmed();
        if (!validName(piece.text)) {
            *error = QStringLiteral("nome de variável inválido \"%1\"").arg(text);
            return std::nullopt;
        }
        return piece;
    }
    const bool marked = text.startsWith(u'#');
    if (marked)
        text = text.mid(1).trimmed();
    if (marked || expressionsOnly) {
        const QString lower = text.toLower();
        static const QRegularExpression call(QStringLiteral(R"(^(sum|count)\s*\(\s*([^)]*?)\s*\)$)"),
                                             QRegularExpression::CaseInsensitiveOption);
        if (lower == u"page") {
            piece.kind = TextPiece::Kind::PageNumber;
        } else if (lower == u"pages") {
            piece.kind = TextPiece::Kind::PageCount;
        } else if (lower == u"today") {
            piece.kind = TextPiece::Kind::Today;
            if (piece.format.kind() == FieldFormat::Kind::Text)
                piece.format = *FieldFormat::parse(QStringLiteral("date"), error);
        } else if (lower == u"copy") {
            piece.kind = TextPiece::Kind::Copy;
        } else if (lower == u"count") {
            piece.kind = TextPiece::Kind::Count;
        } else if (const auto m = call.match(text); m.hasMatch()) {
            const QString fn = m.captured(1).toLower();
            const QString arg = m.captured(2);
            if (fn == u"count") {
                if (!arg.isEmpty()) {
                    *error = QStringLiteral("count() não leva argumento: \"%1\"").arg(input.trimmed());
                    return std::nullopt;
                }
                piece.kind = TextPiece::Kind::Count;
            } else {
                piece.kind = TextPiece::Kind::Sum;
                if (arg.isEmpty()) {
                    *error = QStringLiteral("sum() precisa de uma coluna: \"%1\"").arg(input.trimmed());
                    return std::nullopt;
                }
                if (!splitColumn(arg, piece, error))
                    return std::nullopt;
            }
        } else {
            *error = QStringLiteral("expressão desconhecida \"%1\" (use page, pages, today, copy, count ou "
                                    "sum(Coluna))")
                         .arg(text);
            return std::nullopt;
        }
        return piece;
    }
    piece.kind = TextPiece::Kind::Column;
    if (!splitColumn(text, piece, error))
        return std::nullopt;
    return piece;
}

std::optional<QVector<TextPiece>> parse(const QString &text, QString *error)
{
    QVector<TextPiece> pieces;
    QString literal;
    auto flush = [&] {
        if (!literal.isEmpty()) {
            TextPiece p;
            p.text = literal;
            pieces.append(p);
            literal.clear();
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'{' && i + 1 < text.size() && text.at(i + 1) == u'{') {
            literal += u'{';
            ++i;
        } else if (c == u'}' && i + 1 < text.size() && text.at(i + 1) == u'}') {
            literal += u'}';
            ++i;
        } else if (c == u'}') {
            *error = QStringLiteral("\"}\" sem \"{\" (escreva \"}}\" para o caractere)");
            return std::nullopt;
        } else if (c == u'{') {
            const qsizetype end = text.indexOf(u'}', i + 1);
            const qsizetype nested = text.indexOf(u'{', i + 1);
            if (end < 0 || (nested >= 0 && nested < end)) {
                *error = QStringLiteral("\"{\" sem \"}\" (escreva \"{{\" para o caractere)");
                return std::nullopt;
            }
            const auto piece = parseValue(text.mid(i + 1, end - i - 1), false, error);
            if (!piece)
                return std::nullopt;
            flush();
            pieces.append(*piece);
            i = end;
        } else {
            literal += c;
        }
    }
    flush();
    return pieces;
}

} // namespace TextTemplate
