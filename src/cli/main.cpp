#include "cli/commands.h"

#include <QGuiApplication>
#include <QLocale>

namespace {
QtMessageHandler defaultHandler = nullptr;
// The platform's notices about the session (no runtime folder, no display)
// mean nothing to a command-line user.
void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QStringLiteral("QStandardPaths: XDG_RUNTIME_DIR")))
        return;
    defaultHandler(type, context, message);
}
} // namespace

int main(int argc, char *argv[])
{
    defaultHandler = qInstallMessageHandler(quietHandler);
    // Fonts are measured for PDF output; no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Zelvarin"));
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    return runCli(QCoreApplication::arguments().mid(1));
}
