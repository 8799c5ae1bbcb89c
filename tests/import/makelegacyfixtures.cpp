// Writes a small old installation (the eight Paradox tables) into a folder,
// to try the import by hand:  make_legacy_fixtures FOLDER [EXTRA_RECEIPTS] [--sem-pis]
#include "legacyfixture.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "uso: make_legacy_fixtures PASTA [RECIBOS_A_MAIS] [--sem-pis]\n");
        return 2;
    }
    LegacyFixture::Options options;
    options.supplierPis = !args.contains(QStringLiteral("--sem-pis"));
    if (args.size() > 1 && !args[1].startsWith(u'-'))
        options.extraReceipts = args[1].toInt();
    QDir().mkpath(args[0]);
    QString error;
    if (!LegacyFixture::write(args[0], options, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
