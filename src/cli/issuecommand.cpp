#include "cli/issuecommand.h"

#include "cli/options.h"

#include "data/database.h"
#include "data/dberror.h"
#include "data/query.h"
#include "data/strcon.h"
#include "receipts/batchcsv.h"
#include "receipts/receiptgenerator.h"
#include "receipts/receiptkind.h"
#include "report/layoutengine.h"
#include "report/layouterror.h"
#include "reports/reportviews.h"

#include <QFile>
#include <QHash>
#include <QTextStream>

namespace {

// The stored kind for what was typed: "SERVIÇOS", "servicos", "aluguel"...
QString kindFor(const QString &typed)
{
    QString key = typed.trimmed().toUpper();
    key.replace(QStringLiteral("Ç"), QStringLiteral("C")).replace(QStringLiteral("Ó"), QStringLiteral("O"));
    static const QHash<QString, QString> kinds{
        {"SERVICOS", ReceiptKind::Servicos}, {"TRANSPORTES", ReceiptKind::Transportes},
        {"ALUGUEL DE IMOVEIS", ReceiptKind::AluguelDeImoveis}, {"ALUGUEL", ReceiptKind::AluguelDeImoveis},
        {"VIAGENS", ReceiptKind::Viagens}};
    return kinds.value(key);
}

} // namespace

int runIssue(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const QString database = cliOption(args, "--database");
    const QString kind = kindFor(cliOption(args, "--kind"));
    const QString department = StrCon::PadCode(cliOption(args, "--department"));
    const QString batchPath = cliOption(args, "--csv");
    const QString pdfPath = cliOption(args, "--pdf");
    if (database.isEmpty() || batchPath.isEmpty() || cliOption(args, "--department").isEmpty()) {
        err << "issue: informe --database ARQUIVO --kind TIPO --department COD --csv LOTE [--pdf SAIDA]\n";
        return 2;
    }
    if (kind.isEmpty()) {
        err << "issue: tipo de recibo desconhecido '" << cliOption(args, "--kind")
            << "' (SERVIÇOS, TRANSPORTES, ALUGUEL DE IMÓVEIS ou VIAGENS)\n";
        return 2;
    }
    QFile batch(batchPath);
    if (!batch.open(QIODevice::ReadOnly)) {
        err << "issue: não foi possível ler " << batchPath << '\n';
        return 2;
    }
    const Database db = Database::openExisting(database);
    if (Query(db, "SELECT count(*) FROM tbSec WHERE COD = :c").bind("c", department).scalar().toInt() == 0) {
        err << "issue: secretaria " << department << " não cadastrada\n";
        return 2;
    }
    BatchCsv::Result read = BatchCsv::read(db, kind, department, QString::fromUtf8(batch.readAll()));
    if (!read.errors.isEmpty()) {
        for (const QString &e : read.errors)
            err << e << '\n';
        err << "Nenhum recibo foi gravado.\n";
        return 2;
    }

    ReceiptGenerator generator(db);
    QStringList codes;
    try {
        codes = generator.generate(read.entries);
    } catch (const DbError &error) {
        err << error.message() << '\n';
        return 2;
    }
    Query row(db, "SELECT Cod, Forn, Total, Inss, Iss, Irrf, Liquido FROM tbRecibos WHERE Cod = :c");
    for (const QString &code : codes) {
        row.bind("c", code).exec();
        if (!row.next())
            continue;
        QStringList fields{row.value(0).toString(), row.value(1).toString()};
        for (int i = 2; i <= 6; ++i)
            fields << MoneyFormat::plain(Money::fromReais(row.value(i).toDouble()));
        out << fields.join(u';') << '\n';
    }
    out.flush();
    if (pdfPath.isEmpty())
        return 0;
    // Every receipt waiting to be printed goes to the PDF, as in the window.
    const ReportViews::Printout printout = ReportViews::waitingReceipts(db);
    try {
        LayoutEngine::renderToPdf(LayoutEngine::layoutPath(LayoutEngine::layoutFolder(), printout.layoutFile),
                                  printout.views, pdfPath);
    } catch (const LayoutError &error) {
        err << error.message() << '\n' << "Os recibos gravados continuam aguardando impressão.\n";
        return 2;
    }
    for (const QString &missing : ReceiptGenerator::markPrinted(db, printout.codes()))
        err << "recibo não encontrado: " << missing << '\n';
    return 0;
}
