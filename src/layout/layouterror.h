#pragma once

#include <QString>

#include <stdexcept>

// A layout that cannot run: a missing or unreadable file, or a layout that asks
// for a data view or column the caller did not hand over. what() is the text
// shown to the user.
class LayoutError : public std::runtime_error
{
public:
    explicit LayoutError(const QString &message);
    // "Erro no layout "<file>", linha <line>: <what>"
    static LayoutError at(const QString &file, int line, const QString &what);
    static LayoutError missingFile(const QString &path);

    QString message() const { return m_message; }

private:
    QString m_message;
};
