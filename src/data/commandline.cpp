#include "data/commandline.h"

#include <QtGlobal>

namespace {
QtMessageHandler platformHandler = nullptr;

void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QStringLiteral("QStandardPaths: XDG_RUNTIME_DIR")))
        return;
    platformHandler(type, context, message);
}
} // namespace

void quietPlatformNotices()
{
    if (!platformHandler)
        platformHandler = qInstallMessageHandler(quietHandler);
}

CommandLine::CommandLine(QList<Option> options)
    : m_options(std::move(options))
{
}

const CommandLine::Option *CommandLine::find(const QString &typed) const
{
    for (const Option &option : m_options) {
        if (option.name == typed || option.aliases.contains(typed))
            return &option;
    }
    return nullptr;
}

bool CommandLine::parse(const QStringList &args, QString *error)
{
    m_values.clear();
    m_positional.clear();
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (!arg.startsWith(u'-') || arg == u'-') {
            m_positional << arg;
            continue;
        }
        const qsizetype equals = arg.indexOf(u'=');
        const QString typed = equals > 0 ? arg.left(equals) : arg;
        const Option *option = find(typed);
        if (!option) {
            *error = QStringLiteral("opção desconhecida: %1").arg(typed);
            return false;
        }
        if (m_values.contains(option->name) && !option->repeatable) {
            *error = typed == option->name
                         ? QStringLiteral("a opção %1 foi dada mais de uma vez").arg(typed)
                         : QStringLiteral("a opção %1 (ou %2) foi dada mais de uma vez").arg(option->name, typed);
            return false;
        }
        QString value;
        if (option->takesValue) {
            if (equals > 0) {
                value = arg.mid(equals + 1);
            } else if (i + 1 < args.size() && !args.at(i + 1).startsWith(QStringLiteral("--"))) {
                value = args.at(++i);
            } else {
                *error = QStringLiteral("falta o valor de %1").arg(typed);
                return false;
            }
        } else if (equals > 0) {
            *error = QStringLiteral("a opção %1 não leva valor").arg(typed);
            return false;
        }
        m_values[option->name] << value;
    }
    return true;
}

QString CommandLine::value(const QString &name) const
{
    const QStringList values = m_values.value(name);
    return values.isEmpty() ? QString() : values.constLast();
}

bool CommandLine::number(const QString &name, int least, int most, int fallback, int *result, QString *error) const
{
    if (!has(name)) {
        *result = fallback;
        return true;
    }
    const QString typed = value(name).trimmed();
    bool ok = false;
    const int n = typed.toInt(&ok);
    if (!ok || n < least || n > most) {
        *error = QStringLiteral("%1 \"%2\": informe um número inteiro de %3 a %4").arg(name, value(name)).arg(least).arg(most);
        return false;
    }
    *result = n;
    return true;
}
