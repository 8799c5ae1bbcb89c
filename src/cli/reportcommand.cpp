#include "cli/reportcommand.h"
#include "history/receiptliststore.h"
#include "reports/reportcatalogue.h"

#include "data/outputfile.h"
#include "cli/clidatabase.h"
#include "cli/eventscommand.h"
#include "data/dates.h"

#include "data/database.h"
#include "data/strcon.h"
#include "history/receiptlist.h"
#include "layout/layoutengine.h"
#include "layout/layouterror.h"
#include "reports/incomestatement.h"
#include "reports/reportcsv.h"
#include "reports/reportviews.h"

#include <QDate>
#include <QHash>
#include <QTextStream>

namespace {

// A code given on the command line that no register holds: an empty report
// would look like "nothing was paid". Says so and returns true.
bool unknownCode(const Database &db, ReportCatalogue::Filter filter, const QString &code, QTextStream &err)
{
    if (ReportCatalogue::registered(db, filter, code))
        return false;
    const char *what = filter == ReportCatalogue::Filter::Department ? "secretaria"
        : filter == ReportCatalogue::Filter::Classification          ? "classificação"
                                                                     : "fornecedor";
    err << "report: " << what << ' ' << code << " não cadastrad"
        << (filter == ReportCatalogue::Filter::Supplier ? "o" : "a") << '\n';
    return true;
}

struct Options
{
    QHash<QString, QString> values;
    QStringList positional;
    QString unknown;
};

Options parse(const QStringList &args, const QStringList &known)
{
    Options o;
    for (int i = 0; i < args.size(); ++i) {
        QString a = args[i];
        if (!a.startsWith(QStringLiteral("--"))) {
            o.positional << a;
            continue;
        }
        QString value;
        const int eq = a.indexOf(u'=');
        if (eq > 0) {
            value = a.mid(eq + 1);
            a = a.left(eq);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        }
        if (!known.contains(a) && o.unknown.isEmpty())
            o.unknown = a;
        o.values.insert(a, value);
    }
    return o;
}

// Checks every report makes; each says what is wrong on `err` and returns false.
bool knownOptionsAndDatabase(const Options &o, QTextStream &err)
{
    if (!o.unknown.isEmpty()) {
        err << "report: opção desconhecida " << o.unknown << '\n';
        return false;
    }
    if (o.values.value("--database").isEmpty()) {
        err << "report: informe --database ARQUIVO\n";
        return false;
    }
    return true;
}

bool anOutput(const QString &csvPath, const QString &pdfPath, QTextStream &err)
{
    if (csvPath.isEmpty() && pdfPath.isEmpty()) {
        err << "report: informe --csv ARQUIVO ou --pdf ARQUIVO\n";
        return false;
    }
    return true;
}

// report comprovante --database F --ano AAAA [--secretaria COD] [--fornecedor COD] (--pdf OUT | --csv OUT)
int runIncomeStatement(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const Options o = parse(args, {"--database", "--ano", "--secretaria", "--fornecedor", "--pdf", "--csv"});
    const QString database = o.values.value("--database");
    if (!knownOptionsAndDatabase(o, err))
        return 2;
    bool ok = false;
    const QString yearText = o.values.value("--ano");
    const int year = yearText.toInt(&ok);
    if (!ok || yearText.size() != 4 || year < Dates::FirstYear || year > Dates::LastYear) {
        err << "report: informe o ano-calendário em --ano (AAAA)\n";
        return 2;
    }
    const QString csvPath = o.values.value("--csv");
    const QString pdfPath = o.values.value("--pdf");
    if (!anOutput(csvPath, pdfPath, err))
        return 2;
    IncomeStatement::Filter filter;
    filter.year = year;
    if (o.values.contains("--secretaria"))
        filter.department = StrCon::PadCode(o.values.value("--secretaria"));
    if (o.values.contains("--fornecedor"))
        filter.supplier = StrCon::PadCode(o.values.value("--fornecedor"));

    const Database db = openForReading(database);
    if (unknownCode(db, ReportCatalogue::Filter::Department, filter.department, err)
        || unknownCode(db, ReportCatalogue::Filter::Supplier, filter.supplier, err))
        return 2;
    if (isDatabaseOutput(QStringLiteral("report"), csvPath, err) || isDatabaseOutput(QStringLiteral("report"), pdfPath, err))
        return 2;
    // Both read the statements as they are written: any number of them in flat memory.
    if (!csvPath.isEmpty()) {
        const QString failed = OutputFile::write(csvPath, [&](QIODevice &file, QString *why) {
            return IncomeStatement::csv(db, filter, file, why);
        });
        if (!failed.isEmpty()) {
            err << "report: " << failed << '\n';
            return 2;
        }
    }
    if (!pdfPath.isEmpty()) {
        try {
            const Layout layout = LayoutEngine::load(
                LayoutEngine::layoutPath(LayoutEngine::layoutFolder(), IncomeStatement::LayoutFile));
            LayoutEngine::writePdf(layout, IncomeStatement::views(db, filter, QDate::currentDate()), pdfPath);
        } catch (const LayoutError &error) {
            err << "report: " << error.message() << '\n';
            return 2;
        }
    }
    out.flush();
    return 0;
}

} // namespace

int runReport(const QStringList &args, QTextStream &out, QTextStream &err)
{
    using ReportCatalogue::Filter;
    const ReportCatalogue::Report *report = ReportCatalogue::find(args.value(0));
    if (report && report->family == ReportCatalogue::Family::IncomeStatement)
        return runIncomeStatement(args.mid(1), out, err);
    if (report && report->family == ReportCatalogue::Family::MonthSummary)
        return runMonthSummary(args.mid(1), out, err);
    const Options o = parse(args, {"--database", "--de", "--ate", "--secretaria", "--fornecedor", "--classificacao",
                                   "--tipo", "--pdf", "--csv"});
    const QString kind = o.positional.value(0);
    if (!report) {
        err << "report: tipo de relatório desconhecido '" << kind << "' (use " << ReportCatalogue::names() << ")\n";
        return 2;
    }
    const QString database = o.values.value("--database");
    if (!knownOptionsAndDatabase(o, err))
        return 2;
    // A filter the report cannot apply is refused, not silently ignored.
    for (const Filter filter : {Filter::Supplier, Filter::Classification, Filter::Kind}) {
        const QString option = QStringLiteral("--") + ReportCatalogue::option(filter);
        if (!ReportCatalogue::applies(*report, filter) && o.values.contains(option)) {
            err << "report: " << option << " não se aplica ao relatório " << kind << '\n';
            return 2;
        }
    }
    const QDate from = Dates::fromTyped(o.values.value("--de"));
    const QDate to = Dates::fromTyped(o.values.value("--ate"));
    if (!from.isValid() || !to.isValid()) {
        err << "report: informe datas válidas em --de e --ate (dd/mm/aaaa)\n";
        return 2;
    }
    if (to < from) {
        err << "report: informe um período válido (--ate antes de --de)\n";
        return 2;
    }
    const QString csvPath = o.values.value("--csv");
    const QString pdfPath = o.values.value("--pdf");
    if (!anOutput(csvPath, pdfPath, err))
        return 2;
    const Filter secondFilter = ReportCatalogue::secondFilter(*report);
    const QString secondOption = QStringLiteral("--") + ReportCatalogue::option(secondFilter);
    if (ReportCatalogue::needs(*report, secondFilter) && !o.values.contains(secondOption)) {
        err << "report: " << kind << " precisa de " << secondOption << " COD\n";
        return 2;
    }
    ReceiptList::Filter filter;
    filter.from = from;
    filter.to = to;
    if (o.values.contains("--secretaria"))
        filter.department = StrCon::PadCode(o.values.value("--secretaria"));
    if (o.values.contains(secondOption))
        filter.second = StrCon::PadCode(o.values.value(secondOption));
    if (ReportCatalogue::applies(*report, Filter::Kind)) {
        filter.byKind = o.values.contains("--tipo");
        filter.kind = o.values.value("--tipo");
    }

    const Database db = openForReading(database);
    if (unknownCode(db, Filter::Department, filter.department, err) || unknownCode(db, secondFilter, filter.second, err))
        return 2;
    if (isDatabaseOutput(QStringLiteral("report"), csvPath, err) || isDatabaseOutput(QStringLiteral("report"), pdfPath, err))
        return 2;
    if (!csvPath.isEmpty()) {
        // Written beside its place and renamed when complete.
        const QString failed = OutputFile::write(csvPath, [&](QIODevice &file, QString *why) {
            return ReportCatalogue::writeCsv(db, *report, filter, file, why);
        });
        if (!failed.isEmpty()) {
            err << "report: " << failed << '\n';
            return 2;
        }
    }
    if (!pdfPath.isEmpty()) {
        try {
            const ReportViews::Printout printout = ReportCatalogue::printout(db, *report, filter);
            const Layout layout =
                LayoutEngine::load(LayoutEngine::layoutPath(LayoutEngine::layoutFolder(), printout.layoutFile));
            LayoutEngine::writePdf(layout, printout.views, pdfPath);
        } catch (const LayoutError &error) {
            err << "report: " << error.message() << '\n';
            return 2;
        }
    }
    out.flush();
    return 0;
}
