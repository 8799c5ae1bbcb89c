#include "batchcsv.h"
#include "data/dates.h"
#include "data/digits.h"

#include "data/money.h"
#include "data/strcon.h"
#include "data/textcheck.h"
#include "receipts/receiptchecks.h"
#include "receipts/amountinwords.h"
#include "registries/receiptkind.h"
#include "receipts/receiptstore.h"
#include "receipts/typedreceipt.h"
#include "registries/recordchecks.h"
#include "registries/supplierstore.h"

#include <QHash>
#include <QIODevice>
#include <QSet>
#include <QStringDecoder>

#include <optional>

namespace BatchCsv {

namespace {

QStringList splitLine(const QString &line)
{
    QStringList fields;
    QString current;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
                current += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u';') {
            fields << current;
            current.clear();
        } else {
            current += c;
        }
    }
    fields << current;
    return fields;
}

// The first character no person types into a spreadsheet cell (a TAB
// included: it would be stored inside the competence).
std::optional<QChar> controlCharacter(const QString &line)
{
    const qsizetype at = TextCheck::controlCharacter(line);
    return at < 0 ? std::nullopt : std::optional<QChar>(line[at]);
}

// A line of a batch is short (servico;valor;emissao;competencia): a longer
// one is refused unread, and no message repeats more of it than it must.
constexpr qsizetype LongestLine = 1000;
QString q(const QString &read)
{
    return TextCheck::quoted(read);
}

// The lines of a batch read from a device in pieces, decoded as they come:
// a file of any size is read in flat memory. Lines are what splitting the
// whole text at '\n' gives (so the text after the last '\n' is a line too);
// a line longer than LongestLine is passed over unkept.
class LineReader
{
public:
    LineReader(QIODevice &device, bool windows1252)
        : m_device(device),
          m_decoder(windows1252 ? QStringDecoder("windows-1252") : QStringDecoder(QStringDecoder::Utf8))
    {
    }

    // False after the last line; `tooLong` tells a line passed over.
    bool next(QString *line, bool *tooLong)
    {
        if (m_done)
            return false;
        QString current;
        qsizetype length = 0;
        for (;;) {
            if (m_at >= m_chunk.size() && !refill()) {
                m_done = true; // the text after the last '\n'
                break;
            }
            const qsizetype end = m_chunk.indexOf(u'\n', m_at);
            const qsizetype stop = end < 0 ? m_chunk.size() : end;
            if (length + (stop - m_at) <= LongestLine)
                current += QStringView(m_chunk).mid(m_at, stop - m_at);
            length += stop - m_at;
            m_at = end < 0 ? m_chunk.size() : end + 1;
            if (end >= 0)
                break;
        }
        *tooLong = length > LongestLine;
        *line = *tooLong ? QString() : current;
        if (m_first) {
            m_first = false;
            if (line->startsWith(QChar(0xFEFF)))
                line->remove(0, 1);
        }
        return true;
    }

private:
    bool refill()
    {
        char buffer[64 * 1024];
        for (;;) {
            const qint64 n = m_device.read(buffer, sizeof buffer);
            if (n <= 0)
                return false; // the text was checked whole: nothing is left half-decoded
            m_chunk = m_decoder(QByteArrayView(buffer, n));
            m_at = 0;
            if (!m_chunk.isEmpty())
                return true;
        }
    }

    QIODevice &m_device;
    QStringDecoder m_decoder;
    QString m_chunk;
    qsizetype m_at = 0;
    bool m_first = true;
    bool m_done = false;
};


} // namespace

QString decode(const QByteArray &bytes, bool *windows1252)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    const bool fallback = utf8.hasError();
    if (windows1252)
        *windows1252 = fallback;
    if (!fallback)
        return text;
    QStringDecoder cp1252("windows-1252");
    return cp1252(bytes);
}

namespace {

// The batch checked line by line; `nextLine(&line, &tooLong)` gives the lines
// in order and false after the last.
template<typename NextLine>
Result readLines(const Database &db, const QString &kind, const QString &department, NextLine nextLine)
{
    Result result;
    bool tooLong = false;
    QString first;
    nextLine(&first, &tooLong);
    const QString header = first.trimmed().toLower();
    const QStringList columns{"servico", "valor", "emissao", "competencia"};
    // Optional columns after these, in any order: the landlord's charges, for
    // rent; another payer of the supplier in the month of the receipt (its
    // CNPJ or CPF, the remuneration it paid and the INSS it withheld).
    const QStringList optional{"encargos", "outra_fonte", "outra_fonte_remuneracao", "outra_fonte_inss"};
    const QStringList named = splitLine(header);
    QHash<QString, int> columnAt;
    bool headerOk = named.mid(0, 4) == columns;
    for (int i = 4; headerOk && i < named.size(); ++i) {
        headerOk = optional.contains(named[i]) && !columnAt.contains(named[i]);
        columnAt.insert(named[i], i);
    }
    const bool withOthers = columnAt.contains(QStringLiteral("outra_fonte"));
    if (withOthers != columnAt.contains(QStringLiteral("outra_fonte_remuneracao"))
        || withOthers != columnAt.contains(QStringLiteral("outra_fonte_inss")))
        headerOk = false;
    if (!headerOk) {
        result.errors << QStringLiteral("linha 1: o cabeçalho deve ser servico;valor;emissao;competencia "
                                        "(e, nos recibos de aluguel, ;encargos; e, com outra fonte do fornecedor no "
                                        "mês, ;outra_fonte;outra_fonte_remuneracao;outra_fonte_inss)");
        return result;
    }
    const bool withCharges = columnAt.contains(QStringLiteral("encargos"));
    const int chargesAt = columnAt.value(QStringLiteral("encargos"));
    const int fieldCount = int(named.size());

    ReceiptStore::BatchServices services(db);
    QSet<QString> seen;
    // A huge or hostile file: the first problems are listed, the rest counted.
    constexpr int Listed = 100;
    qsizetype problems = 0;
    // A line refused before its service is looked at, or its fields.
    struct Pending
    {
        int lineNo = 0;
        QString refusal;
        QStringList fields;
        QString doc;
    };
    auto check = [&](const Pending &p) {
        auto refuse = [&](const QString &why) {
            if (++problems <= Listed)
                result.errors << QStringLiteral("linha %1: %2").arg(p.lineNo).arg(why);
        };
        if (!p.refusal.isEmpty()) {
            refuse(p.refusal);
            return;
        }
        const QStringList &f = p.fields;
        const QString &doc = p.doc;
        bool ok = true;
        BatchEntry e;

        const auto *service = services.find(doc);
        for (const QString &why : TypedReceipts::takeService(service, doc, kind, department, seen, e)) {
            refuse(why);
            ok = false;
        }

        Money amount;
        if (!Money::parse(f[1], &amount)) {
            refuse(QStringLiteral("valor inválido '%1'").arg(q(f[1])));
            ok = false;
        } else if (amount <= Money()) {
            refuse(QStringLiteral("o valor do recibo deve ser maior que zero"));
            ok = false;
        } else if (!fitsInWords(amount)) {
            refuse(QStringLiteral("valor '%1' acima de 999.999.999,99, o maior que o recibo escreve por extenso").arg(q(f[1])));
            ok = false;
        }
        const QDate date = Dates::fromTyped(f[2]);
        if (!date.isValid()) {
            refuse(QStringLiteral("data de emissão inválida '%1'").arg(q(f[2])));
            ok = false;
        }
        const QString competencia = TextCheck::composed(f[3].trimmed().toUpper());
        if (competencia.size() > 40) {
            refuse(QStringLiteral("a competência tem mais de 40 caracteres"));
            ok = false;
        }
        if (!ReceiptChecks::competenceProblem(competencia).isEmpty()) {
            refuse(QStringLiteral("a competência não diz o mês: informe-o depois de \"%1\"").arg(ReceiptChecks::CompetencePrefix));
            ok = false;
        }
        if (const QChar c = TextCheck::unprintable(competencia); !c.isNull()) {
            const qsizetype at = competencia.indexOf(c);
            const char32_t code = c.isHighSurrogate() && at + 1 < competencia.size()
                ? QChar::surrogateToUcs4(c, competencia.at(at + 1))
                : c.unicode();
            refuse(QStringLiteral("a competência tem o caractere U+%1, que o recibo não imprime")
                       .arg(QString::number(uint(code), 16).toUpper()));
            ok = false;
        }
        Money charges;
        if (withCharges && !f[chargesAt].trimmed().isEmpty()) {
            if (!Money::parse(f[chargesAt], &charges) || charges < Money()) {
                refuse(QStringLiteral("encargos inválidos '%1'").arg(q(f[chargesAt])));
                ok = false;
            } else if (charges.cents() > LargestAmountCents) {
                refuse(QStringLiteral("encargos '%1' acima de 999.999.999,99").arg(q(f[chargesAt])));
                ok = false;
            } else if (charges > Money() && kind != ReceiptKind::AluguelDeImoveis) {
                refuse(QStringLiteral("encargos só se informam em recibos de aluguel"));
                ok = false;
            }
        }
        std::optional<BatchCsv::OtherSourceLine> other;
        if (withOthers && !f[columnAt.value(QStringLiteral("outra_fonte"))].trimmed().isEmpty()) {
            SupplierStore::OtherSource source;
            source.inscription = digitsOnly(f[columnAt.value(QStringLiteral("outra_fonte"))]);
            if (!Money::parse(f[columnAt.value(QStringLiteral("outra_fonte_remuneracao"))], &source.remuneration)
                || !Money::parse(f[columnAt.value(QStringLiteral("outra_fonte_inss"))], &source.inss)) {
                refuse(QStringLiteral("outra fonte: remuneração ou INSS inválidos"));
                ok = false;
            } else if (const QString problem = SupplierStore::otherSourceProblem(db, source); !problem.isEmpty()) {
                refuse(problem);
                ok = false;
            } else if (service) {
                other = BatchCsv::OtherSourceLine{service->fornecedor, date, source};
            }
        }
        if (!ok)
            return;
        if (other && problems == 0)
            result.otherSources << *other;
        e.payment.rentCharges = charges;
        e.payment.amount = amount;
        e.payment.date = date;
        e.payment.kind = kind;
        e.competencia = competencia;
        if (problems == 0) // nothing of a refused batch is kept
            result.entries << e;
    };

    // The lines are checked a piece at a time, the services of a piece read
    // together: on a server, one round trip for many lines.
    QList<Pending> piece;
    QSet<QString> wanted;
    QString line;
    int lineNo = 1;
    bool more = true;
    while (more) {
        piece.clear();
        wanted.clear();
        while (piece.size() < ReceiptStore::BatchServices::PerRead && (more = nextLine(&line, &tooLong))) {
            Pending p;
            p.lineNo = ++lineNo;
            if (line.endsWith(u'\r'))
                line.chop(1);
            if (tooLong) {
                p.refusal = QStringLiteral("linha com mais de %1 caracteres").arg(LongestLine);
            } else if (const auto c = controlCharacter(line)) {
                const QString code = QStringLiteral("%1").arg(c->unicode(), 4, 16, QLatin1Char('0')).toUpper();
                p.refusal = QStringLiteral("caractere de controle U+%1 não permitido").arg(code);
            } else {
                line = line.trimmed();
                if (line.isEmpty())
                    continue;
                p.fields = splitLine(line);
                if (p.fields.size() != fieldCount) {
                    p.refusal = QStringLiteral("esperados %1 campos separados por ';', encontrados %2")
                                    .arg(fieldCount)
                                    .arg(p.fields.size());
                } else {
                    const QString typed = p.fields[0].trimmed();
                    p.doc = typed.size() > 6 ? q(typed) : StrCon::PadCode(p.fields[0]);
                    wanted.insert(p.doc);
                }
            }
            piece.append(std::move(p));
        }
        services.read(wanted);
        for (const Pending &p : std::as_const(piece))
            check(p);
    }
    if (problems > Listed)
        result.errors << QStringLiteral("... e mais %1 problemas não listados (%2 ao todo)").arg(problems - Listed).arg(problems);
    if (problems > 0)
        result.entries.clear();
    if (result.entries.isEmpty() && result.errors.isEmpty())
        result.errors << QStringLiteral("o lote não tem nenhuma linha de recibo");
    return result;
}

} // namespace

Result read(const Database &db, const QString &kind, const QString &department, const QString &csv)
{
    QString text = csv;
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Lines are taken one by one from the text: a huge file is not copied
    // again as a list of lines.
    qsizetype from = 0;
    return readLines(db, kind, department, [&](QString *line, bool *tooLong) {
        if (from > text.size())
            return false;
        qsizetype end = text.indexOf(u'\n', from);
        if (end < 0)
            end = text.size();
        *tooLong = end - from > LongestLine;
        *line = *tooLong ? QString() : text.mid(from, end - from);
        from = end + 1;
        return true;
    });
}

Result read(const Database &db, const QString &kind, const QString &department, QIODevice &csv, bool windows1252)
{
    LineReader lines(csv, windows1252);
    return readLines(db, kind, department, [&](QString *line, bool *tooLong) { return lines.next(line, tooLong); });
}

bool isUtf8(QIODevice &device)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    char buffer[64 * 1024];
    qint64 n = 0;
    while ((n = device.read(buffer, sizeof buffer)) > 0) {
        const QString piece = utf8(QByteArrayView(buffer, n));
        Q_UNUSED(piece);
        if (utf8.hasError())
            return false;
    }
    // A sequence cut off at the end is an error too.
    const QString rest = utf8(QByteArrayView());
    Q_UNUSED(rest);
    return !utf8.hasError();
}

} // namespace BatchCsv
