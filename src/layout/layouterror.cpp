#include "layouterror.h"

#include <QDir>

LayoutError::LayoutError(const QString &message)
    : std::runtime_error(message.toLocal8Bit().toStdString()), m_message(message)
{
}

LayoutError LayoutError::at(const QString &file, int line, const QString &what)
{
    const QString where = QDir::toNativeSeparators(file);
    if (line > 0)
        return LayoutError(QStringLiteral("Erro no layout \"%1\", linha %2: %3").arg(where).arg(line).arg(what));
    return LayoutError(QStringLiteral("Erro no layout \"%1\": %2").arg(where, what));
}

LayoutError LayoutError::missingFile(const QString &path)
{
    return LayoutError(QStringLiteral("The following reporting project does not exist:\n\"%1\"")
                           .arg(QDir::toNativeSeparators(path)));
}
