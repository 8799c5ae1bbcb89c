#include "cli/issuecommand.h"

#include "data/systemreason.h"

#include "cli/clidatabase.h"
#include "cli/options.h"

#include "data/database.h"
#include "data/dberror.h"
#include "data/privatefile.h"
#include "receipts/receiptstore.h"
#include "data/strcon.h"
#include "receipts/batchissue.h"
#include "receipts/batchstore.h"
#include "receipts/receiptgenerator.h"
#include "registries/receiptkind.h"
#include "layout/layoutengine.h"
#include "layout/layouterror.h"
#include "reports/reportviews.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

namespace {

// Every receipt waiting to be printed, as in the window, into `file`.
void renderWaiting(const Database &db, QSaveFile &file, QStringList &codes)
{
    const ReportViews::Printout printout = ReportViews::waitingReceipts(db);
    const Layout layout = LayoutEngine::load(LayoutEngine::layoutPath(LayoutEngine::layoutFolder(), printout.layoutFile));
    LayoutEngine::writePdf(layout, printout.views, &file);
    codes = printout.codes();
}

} // namespace

int runIssue(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const QString database = cliOption(args, "--database");
    const QString kind = BatchIssue::kindFor(cliOption(args, "--kind"));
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
    // The PDF is drawn inside the batch's transaction, beside its place, and
    // takes its place only after the receipts are stored and marked printed.
    std::unique_ptr<QSaveFile> pdf;
    QStringList printed;
    const BatchIssue::Outcome issued = BatchIssue::issue(db, department, kind, batch, again,
                                                         [&](const QList<StoredReceipt> &) -> QString {
        if (pdfPath.isEmpty())
            return {};
        pdf = std::make_unique<QSaveFile>(pdfPath);
        if (!pdf->open(QIODevice::WriteOnly) || !PrivateFile::restrictToOwner(*pdf))
            return QStringLiteral("issue: não foi possível gravar %1: %2")
                .arg(QDir::toNativeSeparators(pdfPath), pdf->errorString());
        renderWaiting(db, *pdf, printed);
        for (const QString &missing : ReceiptStore::markPrinted(db, printed))
            err << "recibo não encontrado: " << missing << '\n';
        return {};
    });
    if (issued.windows1252)
        err << "issue: o lote não está em UTF-8; foi lido como Windows-1252.\n";
    if (issued.previous) {
        err << "issue: este lote já foi emitido em "
            << issued.previous->when.toString(QStringLiteral("dd/MM/yyyy 'às' HH:mm:ss")) << " por "
            << issued.previous->user << ": recibos " << BatchStore::ranges(issued.previous->codes)
            << ".\nNenhum recibo foi gravado. Para emitir o mesmo lote de novo, use --novamente.\n";
        return 2;
    }
    if (!issued.errors.isEmpty()) {
        for (const QString &e : issued.errors)
            err << e << '\n';
        err << "Nenhum recibo foi gravado.\n";
        return 2;
    }
    if (pdf && !pdf->commit()) {
        // Stored, but the file did not take its place: they wait for the next print.
        ReceiptStore::markWaiting(db, printed);
        err << "issue: não foi possível gravar " << QDir::toNativeSeparators(pdfPath) << ": " << pdf->errorString()
            << "\nOs recibos foram gravados e continuam aguardando impressão.\n";
        return 2;
    }
    for (const StoredReceipt &r : issued.receipts)
        out << BatchIssue::fields(r).join(u';') << '\n';
    out.flush();
    return 0;
}
