#include "cli/issuecommand.h"

#include "data/systemreason.h"

#include "cli/clidatabase.h"
#include "cli/options.h"

#include "data/database.h"
#include "data/dberror.h"
#include "data/outputfile.h"
#include "receipts/receiptstore.h"
#include "data/strcon.h"
#include "data/dates.h"
#include "data/money.h"
#include "receipts/batchissue.h"
#include "receipts/batchstore.h"
#include "receipts/receiptprintouts.h"
#include "receipts/receiptgenerator.h"
#include "registries/receiptkind.h"
#include "layout/layoutengine.h"
#include "layout/layouterror.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

namespace {

// These receipts, as the window prints them, into `file`; the file's own
// failure (a full disk) when a write did not reach it.
QString render(const Database &db, OutputFile &file, const QStringList &codes)
{
    const Printout printout = ReceiptPrintouts::receipts(db, codes);
    const Layout layout = LayoutEngine::load(LayoutEngine::layoutPath(LayoutEngine::layoutFolder(), printout.layoutFile));
    try {
        LayoutEngine::writePdf(layout, printout.views, &file.device());
    } catch (const LayoutError &) {
        if (const QString failed = file.writeError(); !failed.isEmpty())
            return failed; // the disk, not the layout
        throw;
    }
    return file.flush();
}

QStringList codesOf(const QList<StoredReceipt> &receipts)
{
    QStringList codes;
    for (const StoredReceipt &r : receipts)
        codes << r.code;
    return codes;
}

} // namespace

int runIssue(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const QString database = cliOption(args, "--database");
    const QString kind = BatchIssue::kindFor(cliOption(args, {"--tipo", "--kind"}));
    const QString department = StrCon::PadCode(cliOption(args, {"--secretaria", "--department"}));
    const QString batchPath = cliOption(args, "--csv");
    const QString pdfPath = cliOption(args, "--pdf");
    if (database.isEmpty() || batchPath.isEmpty() || cliOption(args, {"--secretaria", "--department"}).isEmpty()) {
        err << "issue: informe --database ARQUIVO --tipo TIPO --secretaria COD --csv LOTE [--pdf SAIDA]\n";
        return 2;
    }
    if (kind.isEmpty()) {
        err << "issue: tipo de recibo desconhecido '" << cliOption(args, {"--tipo", "--kind"})
            << "' (SERVIÇOS, TRANSPORTES, ALUGUEL DE IMÓVEIS ou VIAGENS)\n";
        return 2;
    }
    QFile batch(batchPath);
    if (!batch.open(QIODevice::ReadOnly)) {
        err << "issue: não foi possível ler " << QDir::toNativeSeparators(batchPath) << ": "
            << systemReason(batch.errorString()) << '\n';
        return 2;
    }
    const Database db = openForCommand(database);
    if (isDatabaseOutput(QStringLiteral("issue"), pdfPath, err))
        return 2;
    if (!ReceiptStore::departmentExists(db, department)) {
        err << "issue: secretaria " << department << " não cadastrada\n";
        return 2;
    }
    const bool again = args.contains(QStringLiteral("--novamente"));
    // The PDF is drawn inside the batch's transaction under a temporary name
    // (a full disk stores nothing), takes its name after the commit, and only
    // then are its receipts marked printed: a run stopped in between leaves
    // them waiting, and running the batch again prints them.
    std::unique_ptr<OutputFile> pdf;
    const BatchIssue::Outcome issued = BatchIssue::issue(db, department, kind, batch, again,
                                                         [&](const QList<StoredReceipt> &stored) -> QString {
        if (pdfPath.isEmpty())
            return {};
        pdf = std::make_unique<OutputFile>(pdfPath);
        if (!pdf->open())
            return QStringLiteral("issue: ") + pdf->error();
        if (const QString failed = render(db, *pdf, codesOf(stored)); !failed.isEmpty())
            return QStringLiteral("issue: ") + failed;
        return {};
    });
    if (issued.windows1252)
        err << "issue: o lote não está em UTF-8; foi lido como Windows-1252.\n";
    if (!issued.errors.isEmpty()) {
        for (const QString &e : issued.errors)
            err << e << '\n';
        err << "Nenhum recibo foi gravado.\n";
        return 2;
    }
    if (issued.previous) {
        err << "issue: este lote já foi emitido em "
            << issued.previous->when.toString(QStringLiteral("dd/MM/yyyy 'às' HH:mm:ss")) << " por "
            << issued.previous->user << ": recibos " << BatchStore::ranges(issued.previous->codes) << ".\n";
        const QStringList waiting = ReceiptStore::waitingAmong(db, issued.previous->codes);
        if (!waiting.isEmpty() && !pdfPath.isEmpty()) {
            // Its PDF never took its name: printed now, and nothing issued again.
            OutputFile late(pdfPath);
            QString failed = late.open() ? render(db, late, waiting) : late.error();
            if (failed.isEmpty() && !late.commit())
                failed = late.error();
            if (!failed.isEmpty()) {
                err << "issue: " << failed << "\nOs recibos " << BatchStore::ranges(waiting)
                    << " continuam aguardando impressão.\n";
                return 2;
            }
            ReceiptStore::markPrinted(db, waiting);
            err << "Os recibos " << BatchStore::ranges(waiting)
                << " aguardavam impressão (o PDF daquela vez não chegou a ser gravado): impressos agora em "
                << QDir::toNativeSeparators(pdfPath) << ". Nenhum recibo foi gravado.\n";
            return 0;
        }
        if (!waiting.isEmpty())
            err << "Os recibos " << BatchStore::ranges(waiting)
                << " ainda aguardam impressão: emita o lote de novo com --pdf para imprimi-los.\n";
        err << "Nenhum recibo foi gravado. Para emitir o mesmo lote de novo, use --novamente.\n";
        return 2;
    }
    if (pdf) {
        const QStringList codes = codesOf(issued.receipts);
        if (!pdf->commit()) {
            // Stored, but the file did not take its name: they wait for a print.
            err << "issue: " << pdf->error() << "\nOs recibos " << BatchStore::ranges(codes)
                << " foram gravados e continuam aguardando impressão: emita o mesmo lote de novo com --pdf para "
                   "imprimi-los.\n";
            return 2;
        }
        ReceiptStore::markPrinted(db, codes);
    }
    for (const StoredReceipt &r : issued.receipts)
        out << BatchIssue::fields(r).join(u';') << '\n';
    out.flush();
    return 0;
}

int runWaiting(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const QString database = cliOption(args, "--database");
    const QString kind = BatchIssue::kindFor(cliOption(args, {"--tipo", "--kind"}));
    const QString pdfPath = cliOption(args, "--pdf");
    if (database.isEmpty() || cliOption(args, {"--tipo", "--kind"}).isEmpty()) {
        err << "a-imprimir: informe --database ARQUIVO --tipo TIPO [--usuario NOME | --todos] "
               "[--pdf SAIDA [--recibos COD,...]]\n";
        return 2;
    }
    if (kind.isEmpty()) {
        err << "a-imprimir: tipo de recibo desconhecido '" << cliOption(args, {"--tipo", "--kind"})
            << "' (SERVIÇOS, TRANSPORTES, ALUGUEL DE IMÓVEIS ou VIAGENS)\n";
        return 2;
    }
    const Database db = openForCommand(database);
    if (isDatabaseOutput(QStringLiteral("a-imprimir"), pdfPath, err))
        return 2;
    // The clerk's own receipts: those the user of this command issued.
    const QString clerk = args.contains(QStringLiteral("--todos"))
        ? QString()
        : (cliOption(args, "--usuario").isEmpty() ? db.user().name : cliOption(args, "--usuario"));
    const QList<ReceiptStore::WaitingReceipt> waiting = ReceiptStore::waitingList(db, kind, clerk);
    QStringList codes;
    for (const ReceiptStore::WaitingReceipt &r : waiting)
        codes << r.code;
    if (pdfPath.isEmpty()) {
        for (const ReceiptStore::WaitingReceipt &r : waiting)
            out << r.code << ';' << Dates::typed(Dates::fromStored(r.date)) << ';' << r.supplier << ';'
                << MoneyFormat::plain(Money::fromReais(r.total)) << ';' << r.clerk << '\n';
        err << waiting.size() << " recibo(s) de " << kind << " aguardando impressão"
            << (clerk.isEmpty() ? QString() : QStringLiteral(" emitidos por ") + clerk) << ".\n";
        return 0;
    }
    QStringList chosen = codes;
    if (const QString typed = cliOption(args, "--recibos"); !typed.isEmpty()) {
        chosen.clear();
        QStringList refused;
        for (const QString &code : typed.split(u',', Qt::SkipEmptyParts)) {
            const QString padded = StrCon::PadCode(code.trimmed());
            (codes.contains(padded) ? chosen : refused) << padded;
        }
        if (!refused.isEmpty()) {
            err << "a-imprimir: fora da lista de " << kind << " aguardando impressão"
                << (clerk.isEmpty() ? QString() : QStringLiteral(" de ") + clerk) << ": " << refused.join(QStringLiteral(", "))
                << ". Nada foi impresso.\n";
            return 2;
        }
    }
    if (chosen.isEmpty()) {
        err << "a-imprimir: nenhum recibo de " << kind << " aguardando impressão"
            << (clerk.isEmpty() ? QString() : QStringLiteral(" emitido por ") + clerk) << "; nada foi gravado.\n";
        return 2;
    }
    OutputFile pdf(pdfPath);
    QString failed = pdf.open() ? render(db, pdf, chosen) : pdf.error();
    if (failed.isEmpty() && !pdf.commit())
        failed = pdf.error();
    if (!failed.isEmpty()) {
        err << "a-imprimir: " << failed << "\nOs recibos continuam aguardando impressão.\n";
        return 2;
    }
    ReceiptStore::markPrinted(db, chosen);
    out << chosen.size() << " recibo(s) impresso(s) em " << QDir::toNativeSeparators(pdfPath) << ": "
        << BatchStore::ranges(chosen) << '\n';
    return 0;
}
