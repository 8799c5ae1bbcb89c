#include "cli/commands.h"
#include "data/commandline.h"

#include <QGuiApplication>
#include <QLocale>

int main(int argc, char *argv[])
{
    quietPlatformNotices();
    // Fonts are measured for PDF output; no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Zelvarin"));
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    return runCli(QCoreApplication::arguments().mid(1));
}
