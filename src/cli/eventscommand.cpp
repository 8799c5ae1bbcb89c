#include "cli/eventscommand.h"

#include "data/systemreason.h"

#include "data/privatefile.h"
#include "data/outputfile.h"

#include "cli/clidatabase.h"
#include "cli/options.h"

#include "events/eventerror.h"
#include "events/monthevents.h"
#include "events/monthexport.h"
#include "events/monthsummary.h"
#include "layout/layoutengine.h"
#include "layout/layouterror.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

namespace {

// "03/2026" or "3/2026" -> (2026, 3)
bool parseMonth(const QString &text, int *year, int *month)
{
    static const QRegularExpression shape(QStringLiteral("^(\\d{1,2})/(\\d{4})$"));
    const auto m = shape.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    *month = m.captured(1).toInt();
    *year = m.captured(2).toInt();
    return *month >= 1 && *month <= 12 && *year >= 2000;
}

// The first line of the file, as it is (no blanks trimmed).
bool readPassword(const QString &path, QByteArray *password, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = systemReason(file.errorString());
        return false;
    }
    QByteArray line = file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    *password = line;
    return true;
}

} // namespace

int runEvents(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const QString database = cliOption(args, QStringLiteral("--database"));
    const QString monthText = cliOption(args, QStringLiteral("--mes"));
    const QString certificate = cliOption(args, QStringLiteral("--certificado"));
    const QString passwordFile = cliOption(args, QStringLiteral("--senha-arquivo"));
    const QString output = cliOption(args, QStringLiteral("--saida"));
    int year = 0;
    int month = 0;
    if (!monthText.isEmpty() && !parseMonth(monthText, &year, &month)) {
        err << "eventos: --mes \"" << monthText << "\": informe o mês como MM/AAAA (por exemplo 03/2026)\n";
        return 2;
    }
    if (database.isEmpty() || certificate.isEmpty() || passwordFile.isEmpty() || output.isEmpty()
        || monthText.isEmpty()) {
        err << "eventos: informe --database ARQUIVO --mes MM/AAAA --certificado A1.pfx --senha-arquivo ARQUIVO "
               "--saida PASTA [--esquemas PASTA]\n";
        return 2;
    }
    QByteArray password;
    QString problem;
    if (!readPassword(passwordFile, &password, &problem)) {
        err << "eventos: não foi possível ler a senha em " << QDir::toNativeSeparators(passwordFile) << ": " << problem
            << '\n';
        return 2;
    }
    try {
        // Written to: the event ids' sequence.
        const Database db = openForCommand(Database::absoluteLocation(database));
        const MonthExporter::Result result = MonthEvents::write(
            db, {year, month, output, certificate, password, cliOption(args, QStringLiteral("--esquemas")),
                 QDateTime::currentDateTime()});
        const QString period = QStringLiteral("%1/%2").arg(month, 2, 10, QLatin1Char('0')).arg(year);
        if (result.events() == 0) {
            out << "Nenhum recibo em " << period << ": nenhum evento gravado.\n";
            return 0;
        }
        out << "Eventos de " << period << " gravados em " << QDir::toNativeSeparators(QDir(output).absolutePath())
            << ": " << result.rubrics << " S-1010, " << result.remunerations << " S-1200, " << result.payments << " S-1210, " << result.rents
            << " R-4010, " << result.closings << " R-4099.\n";
        return 0;
    } catch (const EventError &e) {
        err << "eventos: " << e.message() << "\nNada foi gravado.\n";
        return 1;
    }
}

int runMonthSummary(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const QString database = cliOption(args, QStringLiteral("--database"));
    const QString csvPath = cliOption(args, QStringLiteral("--csv"));
    const QString pdfPath = cliOption(args, QStringLiteral("--pdf"));
    int year = 0;
    int month = 0;
    if (database.isEmpty() || !parseMonth(cliOption(args, QStringLiteral("--mes")), &year, &month)
        || (csvPath.isEmpty() && pdfPath.isEmpty())) {
        err << "report: informe --database ARQUIVO --mes MM/AAAA (--pdf ARQUIVO | --csv ARQUIVO)\n";
        return 2;
    }
    const Database db = openForReading(Database::absoluteLocation(database));
    if (isDatabaseOutput(QStringLiteral("report"), csvPath, err) || isDatabaseOutput(QStringLiteral("report"), pdfPath, err))
        return 2;
    const MonthSummary::Summary summary = MonthSummary::load(db, year, month);
    if (!csvPath.isEmpty()) {
        const QString failed = OutputFile::write(csvPath, [&](QIODevice &file, QString *why) {
            return MonthSummary::writeCsv(summary, file, why);
        });
        if (!failed.isEmpty()) {
            err << "report: " << failed << '\n';
            return 2;
        }
    }
    if (!pdfPath.isEmpty()) {
        try {
            LayoutEngine::writePdf(MonthSummary::layout(summary), MonthSummary::views(summary), pdfPath);
        } catch (const LayoutError &error) {
            err << "report: " << error.message() << '\n';
            return 2;
        }
    }
    if (summary.receipts == 0)
        out << "Nenhum recibo em " << QStringLiteral("%1/%2").arg(month, 2, 10, QLatin1Char('0')).arg(year) << ".\n";
    return 0;
}
