#include "cli/commands.h"

#include <QCoreApplication>
#include <QLocale>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Zelvarin"));
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    return runCli(QCoreApplication::arguments().mid(1));
}
