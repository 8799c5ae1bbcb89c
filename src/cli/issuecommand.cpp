#include "cli/issuecommand.h"

#include "cli/clidatabase.h"
#include "cli/options.h"

#include "data/database.h"
#include "data/dberror.h"
#include "data/privatefile.h"
#include "receipts/receiptstore.h"
#include "data/strcon.h"
#include "receipts/batchcsv.h"
#include "receipts/batchstore.h"
#include "receipts/receiptgenerator.h"
#include "registries/receiptkind.h"
#include "layout/layoutengine.h"
#include "layout/layouterror.h"
#include "reports/reportviews.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>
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
    const Database db = openForCommand(database);
    if (isDatabaseOutput(QStringLiteral("issue"), pdfPath, err))
        return 2;
    if (!ReceiptStore::departmentExists(db, department)) {
        err << "issue: secretaria " << department << " não cadastrada\n";
        return 2;
    }
    const bool again = args.contains(QStringLiteral("--novamente"));
    // The file is read in pieces, each time from its start: a batch of any
    // size (or a hostile one) is checked in flat memory.
    const QString fingerprint = BatchStore::fingerprint(batch, department, kind);
    batch.seek(0);
    const bool windows1252 = !BatchCsv::isUtf8(batch);
    if (windows1252)
        err << "issue: o lote não está em UTF-8; foi lido como Windows-1252.\n";
    auto readBatch = [&] {
        batch.seek(0);
        return BatchCsv::read(db, kind, department, batch, windows1252);
    };
    auto refused = [&](const BatchCsv::Result &read) {
        for (const QString &e : read.errors)
            err << e << '\n';
        err << "Nenhum recibo foi gravado.\n";
        return 2;
    };
    if (const BatchCsv::Result read = readBatch(); !read.errors.isEmpty())
        return refused(read);

    // The whole batch is one transaction: stopped anywhere (a failure, a
    // kill), nothing of it is stored and the same file can be run again. The
    // PDF is drawn inside it, beside its place, and takes its place only after
    // the receipts are stored and marked printed.
    std::unique_ptr<QSaveFile> pdf;
    QStringList printed;
    ReceiptGenerator generator(db);
    QList<StoredReceipt> stored;
    {
        Transaction tx(db);
        // A batch stored already (its output lost with a closed terminal,
        // say) is not paid twice unless asked.
        const std::optional<BatchStore::Issued> previous = BatchStore::find(db, fingerprint);
        if (previous && !again) {
            err << "issue: este lote já foi emitido em "
                << previous->when.toString(QStringLiteral("dd/MM/yyyy 'às' HH:mm:ss")) << " por " << previous->user
                << ": recibos " << BatchStore::ranges(previous->codes)
                << ".\nNenhum recibo foi gravado. Para emitir o mesmo lote de novo, use --novamente.\n";
            return 2;
        }
        // Checked again with the write lock held: a service moved or deleted
        // while the batch waited is not issued with its old rules.
        const BatchCsv::Result read = readBatch();
        if (!read.errors.isEmpty())
            return refused(read);
        stored = generator.generate(read.entries);
        QStringList codes;
        for (const StoredReceipt &r : std::as_const(stored))
            codes << r.code;
        BatchStore::record(db, fingerprint, department, kind, codes, previous);
        if (!pdfPath.isEmpty()) {
            pdf = std::make_unique<QSaveFile>(pdfPath);
            if (!pdf->open(QIODevice::WriteOnly) || !PrivateFile::restrictToOwner(*pdf)) {
                err << "issue: não foi possível gravar " << QDir::toNativeSeparators(pdfPath) << ": "
                    << pdf->errorString() << "\nNenhum recibo foi gravado.\n";
                return 2;
            }
            renderWaiting(db, *pdf, printed);
            for (const QString &missing : ReceiptStore::markPrinted(db, printed))
                err << "recibo não encontrado: " << missing << '\n';
        }
        tx.commit();
    }
    if (pdf && !pdf->commit()) {
        // Stored, but the file did not take its place: they wait for the next print.
        ReceiptStore::markWaiting(db, printed);
        err << "issue: não foi possível gravar " << QDir::toNativeSeparators(pdfPath) << ": " << pdf->errorString()
            << "\nOs recibos foram gravados e continuam aguardando impressão.\n";
        return 2;
    }
    for (const StoredReceipt &r : std::as_const(stored)) {
        const ReceiptTaxes &t = r.amounts;
        QStringList fields{r.code, r.supplier};
        for (const Money &m : {t.Total, t.Inss, t.Iss, t.Irrf, t.Liquido, t.SestSenat})
            fields << MoneyFormat::plain(m);
        out << fields.join(u';') << '\n';
    }
    out.flush();
    return 0;
}
