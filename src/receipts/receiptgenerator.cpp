#include "receiptgenerator.h"

#include "data/audit.h"
#include "data/counters.h"
#include "data/database.h"
#include "data/dberror.h"
#include "data/query.h"
#include "data/serverpipeline.h"
#include "data/strcon.h"
#include "data/textcheck.h"
#include "data/table.h"
#include "receipts/amountinwords.h"
#include "receipts/receiptaudit.h"
#include "taxes/monthstore.h"
#include "taxes/taxrulestore.h"
#include "receipts/receiptstore.h"
#include "registries/receiptkind.h"

#include <QHash>
#include <QSet>

namespace {

struct Stopped
{
};

} // namespace

// What a receipt copies from its department, service and supplier.
struct ReceiptSources
{
    bool hasDepartment = false;
    QVariant ordenador, titulo, cpf;
    QString cnpj;
    QVariant historico;
    QVariant baseIr;
    QString supplierCpf;
    QVariant alimonyAmount, alimonyPercent; // the supplier's

    void setSupplier(bool found, const QVariant &cpfNumber, const QVariant &amount, const QVariant &percent)
    {
        supplierCpf = found ? cpfNumber.toString() : QString();
        alimonyAmount = found ? amount : QVariant();
        alimonyPercent = found ? percent : QVariant();
    }
    // The payment with what the supplier's register adds to it.
    Payment payment(const Payment &entered) const
    {
        Payment p = entered;
        ReceiptStore::setAlimony(p, alimonyAmount, alimonyPercent);
        return p;
    }

    void setDepartment(bool found, QVariant o, QVariant t, QVariant c, const QVariant &cn)
    {
        hasDepartment = found;
        if (found) {
            ordenador = std::move(o);
            titulo = std::move(t);
            cpf = std::move(c);
            cnpj = cn.toString();
        }
    }
    void setService(bool found, QVariant h, const QVariant &base)
    {
        historico = found ? std::move(h) : QVariant();
        // An IR base the service lacks counts as all of the amount, as in the
        // month look-back.
        baseIr = found && !base.isNull() ? base : QVariant(100.0);
    }
};

namespace {

void checkEntry(const BatchEntry &entry)
{
    checkFitsInWords(entry.payment.amount);
    refuseControlCharacters(QStringLiteral("Periodo"), entry.competencia, false); // a TAB pasted into the window
    refuseControlCharacters(QStringLiteral("Setor"), entry.setor, false);
}

// The stored row's values, column by column, texts cut to their columns.
template<typename Bind>
void receiptValues(const BatchEntry &entry, const ReceiptSources &src, const MonthKey &key, const StoredReceipt &stored,
                   const QHash<QString, int> &widths, Bind bind)
{
    auto text = [&](const char *column, const QString &value) {
        bind(column, StrCon::CutToWidth(value, widths.value(QString::fromLatin1(column).toLower())));
    };
    const ReceiptTaxes &t = stored.amounts;
    text("Cod", stored.code);
    text("Forn", entry.payment.beneficiary);
    text("Serv", entry.Doc);
    bind("Hist", src.historico);
    bind("BaseIR", src.baseIr);
    text("Setor", entry.setor);
    bind("Programa", entry.programa.isEmpty() ? QVariant() : QVariant(entry.programa));
    text("Secretaria", entry.payment.payingSource);
    if (src.hasDepartment) {
        text("Ordenador", src.ordenador.toString());
        text("Titulo", src.titulo.toString());
        text("Cpf", src.cpf.toString());
    } else {
        for (const char *column : {"Ordenador", "Titulo", "Cpf"})
            bind(column, QVariant());
    }
    bind("Total", t.Total.toReais());
    // The words end in a blank; stored without it.
    text("Extenso", StrCon::Upper(amountInWords(t.Total)).trimmed());
    bind("Inss", t.Inss.toReais());
    bind("Irrf", t.Irrf.toReais());
    bind("Iss", t.Iss.toReais());
    bind("Liquido", t.Liquido.toReais());
    bind("Data", entry.payment.date);
    text("Periodo", entry.competencia);
    text("Tipo", entry.payment.kind);
    text("CpfForn", key.cpf);
    text("CnpjFonte", key.cnpj);
    text("RaizFonte", key.source);
    bind("SestSenat", t.SestSenat.toReais());
    bind("Encargos", entry.payment.kind == ReceiptKind::AluguelDeImoveis && entry.payment.rentCharges > Money()
                         ? QVariant(entry.payment.rentCharges.toReais())
                         : QVariant());
    const auto unlessZero = [](Money m) { return m > Money() ? QVariant(m.toReais()) : QVariant(); };
    bind("Pensao", unlessZero(t.Pensao));
    bind("RemunOutras", unlessZero(t.OutrasRemuneracao));
    bind("InssOutras", t.OutrasRemuneracao > Money() ? QVariant(t.OutrasInss.toReais()) : QVariant());
}

QHash<QString, int> columnWidths(const Database &db)
{
    QHash<QString, int> widths;
    for (const auto &column : TableNames::columns(db, QStringLiteral("tbRecibos")))
        widths.insert(column.name.toLower(), column.width);
    return widths;
}

} // namespace

// Through the engine's driver, one statement at a time (SQLite, where a
// statement costs no round trip).
struct ReceiptGenerator::Statements
{
    explicit Statements(const Database &db)
        : department(db, ReceiptStore::departmentStatement()), service(db, ReceiptStore::serviceStatement()), supplier(db, ReceiptStore::supplierStatement()),
          counter(db, QStringLiteral("rec")), lookBack(db), insert(db, ReceiptStore::insertStatement()), widths(columnWidths(db)),
          audit(db)
    {
        if (const QString sql = db.dialect().lockKeyStatement(); !sql.isEmpty())
            monthLock = std::make_unique<Query>(db, sql);
    }

    Query department;
    Query service;
    Query supplier;
    CodeCounter counter;
    MonthStore lookBack;
    Query insert;
    QHash<QString, int> widths;
    std::unique_ptr<Query> monthLock; // a server's lock on a supplier's month (see Database::lockKey)
    Audit::Writer audit;
};

// On a server, several statements a round trip: a receipt's reads, its code
// (one UPDATE … RETURNING), the month's lock and look-back go together, and
// its row and audit line with the commit (or, in a batch, with the next
// receipt's statements).
struct ReceiptGenerator::Server
{
    explicit Server(const Database &db)
        : counter(db, QStringLiteral("rec")), department(db, ReceiptStore::departmentStatement()), service(db, ReceiptStore::serviceStatement()),
          supplier(db, ReceiptStore::supplierStatement()), advance(db, counter.advanceStatement()),
          lock(db, MonthStore::serverLockStatement(db.dialect())), lookBack(db, MonthStore::serverStatement(db.dialect())),
          lockByName(db, db.dialect().lockKeyStatement()),
          lookBackByCpf(db, MonthStore::statement(MonthStore::Seek::ByCpf)),
          lookBackBySupplier(db, MonthStore::statement(MonthStore::Seek::BySupplier)),
          insert(db, ReceiptStore::insertStatement()), brackets(db, TaxRuleStore::bracketsStatement()),
          sets(db, TaxRuleStore::setsStatement()), widths(columnWidths(db)), audit(db)
    {
    }

    // The rule sets of the rows of the last sync, kept while the rows are
    // those they were made of.
    const TaxCalculator &calculator(const ServerPipeline &p, int bracketsAt, int setsAt)
    {
        QByteArray rows;
        for (const int at : {bracketsAt, setsAt}) {
            for (int r = 0; r < p.rows(at); ++r) {
                for (int c = 0; c < (at == bracketsAt ? 5 : 13); ++c)
                    rows += p.text(at, r, c) + (p.value(at, r, c).isNull() ? "\x01" : "\x02");
                rows += '\n';
            }
            rows += '\f';
        }
        if (!kept || rows != keptRows) {
            kept = std::make_unique<TaxCalculator>(TaxRuleStore::fromRows(
                p.rows(bracketsAt), [&](int r, int c) { return p.value(bracketsAt, r, c); }, p.rows(setsAt),
                [&](int r, int c) { return p.value(setsAt, r, c); }));
            keptRows = rows;
        }
        return *kept;
    }

    CodeCounter counter; // when the counter holds what advance does not take
    ServerPipeline::Statement department, service, supplier, advance;
    // The month's lock and look-back with its key worked out by the server
    // (one receipt: read in the same round trip as its sources)...
    ServerPipeline::Statement lock, lookBack;
    // ... or known already (a batch, whose sources are read first).
    ServerPipeline::Statement lockByName, lookBackByCpf, lookBackBySupplier;
    ServerPipeline::Statement insert;
    ServerPipeline::Statement brackets, sets; // the rule sets, read with a batch's first reads
    QHash<QString, int> widths;
    Audit::Writer audit;
    std::unique_ptr<TaxCalculator> kept;
    QByteArray keptRows;
};

ReceiptGenerator::ReceiptGenerator(const Database &db) : m_db(db)
{
}

ReceiptGenerator::~ReceiptGenerator() = default;

ReceiptGenerator::Statements &ReceiptGenerator::statements()
{
    if (!m_statements)
        m_statements = std::make_unique<Statements>(m_db);
    return *m_statements;
}

ReceiptGenerator::Server &ReceiptGenerator::server()
{
    if (!m_server)
        m_server = std::make_unique<Server>(m_db);
    return *m_server;
}

StoredReceipt ReceiptGenerator::storeOne(const BatchEntry &entry, const TaxCalculator &calculator)
{
    checkEntry(entry);
    Statements &s = statements();

    ReceiptSources src;
    s.department.bind(QStringLiteral("cod"), entry.payment.payingSource).exec();
    const bool hasDepartment = s.department.next();
    if (hasDepartment)
        src.setDepartment(true, s.department.value(0), s.department.value(1), s.department.value(2),
                          s.department.value(3));
    s.department.finish();

    if (entry.serviceRow) {
        src.setService(true, entry.serviceRow->historico, entry.serviceRow->baseIr);
    } else {
        s.service.bind(QStringLiteral("doc"), entry.Doc).exec();
        const bool hasService = s.service.next();
        src.setService(hasService, hasService ? s.service.value(0) : QVariant(),
                       hasService ? s.service.value(1) : QVariant());
        s.service.finish();
    }

    s.supplier.bind(QStringLiteral("cod"), entry.payment.beneficiary).exec();
    const bool hasSupplier = s.supplier.next();
    src.setSupplier(hasSupplier, hasSupplier ? s.supplier.value(0) : QVariant(),
                    hasSupplier ? s.supplier.value(1) : QVariant(), hasSupplier ? s.supplier.value(2) : QVariant());
    s.supplier.finish();
    const MonthKey key = MonthKey::of(src.cnpj, src.supplierCpf, entry.payment.payingSource, entry.payment.beneficiary);

    StoredReceipt stored;
    stored.code = s.counter.next();
    // Another workstation's receipt for this beneficiary and paying source
    // is either stored before the look-back reads or waits for this one.
    if (s.monthLock)
        s.monthLock->bind(QStringLiteral("k"), key.lockName()).exec().finish();
    stored.supplier = entry.payment.beneficiary;
    stored.amounts = calculator.compute(src.payment(entry.payment), s.lookBack.sums(key, entry.payment.date));

    receiptValues(entry, src, key, stored, s.widths,
                  [&](const char *column, const QVariant &value) { s.insert.bind(QString::fromLatin1(column), value); });
    s.insert.exec();
    s.audit.add(Audit::ReceiptIssued, QStringLiteral("tbRecibos"), stored.code, receiptAuditDetail(entry, stored.amounts));
    return stored;
}

namespace {

// The sources of one receipt from the results of a sync.
void readDepartment(const ServerPipeline &p, int index, ReceiptSources &src)
{
    const bool found = p.rows(index) > 0;
    src.setDepartment(found, found ? p.value(index, 0, 0) : QVariant(), found ? p.value(index, 0, 1) : QVariant(),
                      found ? p.value(index, 0, 2) : QVariant(), found ? p.value(index, 0, 3) : QVariant());
}
void readService(const ServerPipeline &p, int index, ReceiptSources &src)
{
    const bool found = p.rows(index) > 0;
    src.setService(found, found ? p.value(index, 0, 0) : QVariant(), found ? p.value(index, 0, 1) : QVariant());
}
void readSupplier(const ServerPipeline &p, int index, ReceiptSources &src)
{
    const bool found = p.rows(index) > 0;
    src.setSupplier(found, found ? p.value(index, 0, 0) : QVariant(), found ? p.value(index, 0, 1) : QVariant(),
                    found ? p.value(index, 0, 2) : QVariant());
}

} // namespace

// Queues what takes a receipt's code and reads its month: the counter, the
// month's lock, the look-back. Returns the index of the counter's run; the
// look-back's follows the lock's.
int ReceiptGenerator::queueCodeAndMonth(ServerPipeline &p, const BatchEntry &entry, const MonthKey *key)
{
    Server &sv = server();
    int advance = 0;
    p.queue(sv.advance, &advance);
    const QDate first(entry.payment.date.year(), entry.payment.date.month(), 1);
    const QDate last = first.addDays(first.daysInMonth() - 1);
    if (key) {
        p.queue(sv.lockByName).bind(QLatin1StringView("k"), key->lockName());
        ServerPipeline::Run &lookBack = p.queue(key->cpf.isEmpty() ? sv.lookBackBySupplier : sv.lookBackByCpf)
                                            .bind(QLatin1StringView("CN"), key->source)
                                            .bind(QLatin1StringView("CN2"), key->source)
                                            .bind(QLatin1StringView("SE"), key->secretaria)
                                            .bind(QLatin1StringView("DI"), first)
                                            .bind(QLatin1StringView("DF"), last)
                                            .bind(QLatin1StringView("FO2"), key->fornecedor)
                                            .bind(QLatin1StringView("DI2"), first);
        if (key->cpf.isEmpty())
            lookBack.bind(QLatin1StringView("FO"), key->fornecedor);
        else
            lookBack.bind(QLatin1StringView("CP"), key->cpf);
        return advance;
    }
    p.queue(sv.lock)
        .bind(QLatin1StringView("SE"), entry.payment.payingSource)
        .bind(QLatin1StringView("FO"), entry.payment.beneficiary);
    p.queue(sv.lookBack)
        .bind(QLatin1StringView("SE"), entry.payment.payingSource)
        .bind(QLatin1StringView("FO"), entry.payment.beneficiary)
        .bind(QLatin1StringView("DI"), first)
        .bind(QLatin1StringView("DF"), last);
    return advance;
}

// After the sync: the code taken, the taxes on the month; queues the row and
// its audit line.
StoredReceipt ReceiptGenerator::queueReceipt(ServerPipeline &p, int advance, const BatchEntry &entry,
                                             const ReceiptSources &src, const TaxCalculator &calculator)
{
    Server &sv = server();
    StoredReceipt stored;
    stored.supplier = entry.payment.beneficiary;
    stored.code = p.rows(advance) > 0 ? QString::fromLatin1(p.text(advance, 0, 0)) : QString();
    const int lookBack = advance + 2;
    const MonthSums sums = MonthSums::of(p.rows(lookBack), [&](int row) {
        return MonthSums::Row{p.value(lookBack, row, 0), p.value(lookBack, row, 1), p.value(lookBack, row, 2),
                              p.value(lookBack, row, 3), p.value(lookBack, row, 4), p.value(lookBack, row, 5),
                              p.value(lookBack, row, 6), p.value(lookBack, row, 7), p.value(lookBack, row, 8)};
    });
    if (stored.code.isEmpty()) // a counter the one-step update leaves alone
        stored.code = sv.counter.next();
    stored.amounts = calculator.compute(src.payment(entry.payment), sums);
    const MonthKey key = MonthKey::of(src.cnpj, src.supplierCpf, entry.payment.payingSource, entry.payment.beneficiary);
    ServerPipeline::Run &row = p.queue(sv.insert);
    receiptValues(entry, src, key, stored, sv.widths,
                  [&](const char *column, const QVariant &value) { row.bind(QLatin1StringView(column), value); });
    sv.audit.queue(p, Audit::ReceiptIssued, QStringLiteral("tbRecibos"), stored.code,
                   receiptAuditDetail(entry, stored.amounts));
    return stored;
}

StoredReceipt ReceiptGenerator::storeOnServer(const BatchEntry &entry, const TaxCalculator &calculator,
                                              Transaction &tx)
{
    checkEntry(entry);
    Server &sv = server();
    ServerPipeline p(m_db);
    int department = 0, service = -1, supplier = 0;
    p.queue(sv.department, &department).bind(QLatin1StringView("cod"), entry.payment.payingSource);
    if (!entry.serviceRow)
        p.queue(sv.service, &service).bind(QLatin1StringView("doc"), entry.Doc);
    p.queue(sv.supplier, &supplier).bind(QLatin1StringView("cod"), entry.payment.beneficiary);
    const int advance = queueCodeAndMonth(p, entry);
    p.sync();
    ReceiptSources src;
    readDepartment(p, department, src);
    if (entry.serviceRow)
        src.setService(true, entry.serviceRow->historico, entry.serviceRow->baseIr);
    else
        readService(p, service, src);
    readSupplier(p, supplier, src);
    const StoredReceipt stored = queueReceipt(p, advance, entry, src, calculator);
    p.queueText(tx.commitStatement());
    p.sync();
    tx.committed();
    return stored;
}

QList<StoredReceipt> ReceiptGenerator::generateOnServer(const QList<BatchEntry> &entries,
                                                        const std::function<bool(int, int)> &progress, Transaction &tx)
{
    Server &sv = server();
    ServerPipeline p(m_db);
    // The rule sets in force go with the first reads.
    int bracketsAt = 0, setsAt = 0;
    p.queue(sv.brackets, &bracketsAt);
    p.queue(sv.sets, &setsAt);
    const TaxCalculator *rules = nullptr;
    // The departments, services and suppliers of the batch, each read once,
    // a few hundred reads a round trip.
    QHash<QString, ReceiptSources> departments, services, suppliers;
    struct Read
    {
        int kind;
        QString code;
        int index;
    };
    QList<Read> reads;
    auto flush = [&] {
        p.sync();
        if (!rules)
            rules = &sv.calculator(p, bracketsAt, setsAt);
        for (const Read &r : std::as_const(reads)) {
            if (r.kind == 0)
                readDepartment(p, r.index, departments[r.code]);
            else if (r.kind == 1)
                readService(p, r.index, services[r.code]);
            else
                readSupplier(p, r.index, suppliers[r.code]);
        }
        reads.clear();
    };
    QSet<QString> queued[3];
    for (const BatchEntry &entry : entries) {
        const QString codes[3] = {entry.payment.payingSource, entry.Doc, entry.payment.beneficiary};
        const ServerPipeline::Statement *statements[3] = {&sv.department, &sv.service, &sv.supplier};
        for (int kind = 0; kind < 3; ++kind) {
            if (queued[kind].contains(codes[kind]) || (kind == 1 && entry.serviceRow))
                continue;
            queued[kind].insert(codes[kind]);
            int index = 0;
            p.queue(*statements[kind], &index).bind(QLatin1StringView(kind == 1 ? "doc" : "cod"), codes[kind]);
            reads.append({kind, codes[kind], index});
        }
        if (p.queued() >= 150)
            flush();
    }
    if (p.queued() > 0)
        flush();
    const TaxCalculator &calculator = *rules;

    QList<StoredReceipt> stored;
    const int total = entries.size();
    auto sourcesOf = [&](const BatchEntry &entry) {
        ReceiptSources src = departments.value(entry.payment.payingSource);
        if (entry.serviceRow) {
            src.setService(true, entry.serviceRow->historico, entry.serviceRow->baseIr);
        } else {
            const ReceiptSources &service = services[entry.Doc];
            src.historico = service.historico;
            src.baseIr = service.baseIr;
        }
        const ReceiptSources &supplier = suppliers[entry.payment.beneficiary];
        src.supplierCpf = supplier.supplierCpf;
        src.alimonyAmount = supplier.alimonyAmount;
        src.alimonyPercent = supplier.alimonyPercent;
        return src;
    };
    // Receipts go in runs whose months are all different (a beneficiary's
    // month by paying source, as its lock names it): no receipt of a run
    // reads what another of the run stores, so the run's codes and months
    // are read in one round trip, after the rows of the run before.
    constexpr int LongestRun = 100;
    QSet<QString> months;
    QList<int> advances;
    for (qsizetype first = 0; first < entries.size();) {
        months.clear();
        advances.clear();
        qsizetype end = first;
        while (end < entries.size() && advances.size() < LongestRun) {
            const BatchEntry &entry = entries.at(end);
            const ReceiptSources src = sourcesOf(entry);
            const MonthKey key = MonthKey::of(src.cnpj, src.supplierCpf, entry.payment.payingSource, entry.payment.beneficiary);
            const QString month = key.lockName() + u'@' + QString::number(entry.payment.date.year() * 100 + entry.payment.date.month());
            if (months.contains(month))
                break;
            if (progress && !progress(stored.size() + advances.size(), total))
                throw Stopped();
            checkEntry(entry);
            months.insert(month);
            advances << queueCodeAndMonth(p, entry, &key);
            ++end;
        }
        p.sync();
        for (qsizetype i = first; i < end; ++i)
            stored << queueReceipt(p, advances.at(i - first), entries.at(i), sourcesOf(entries.at(i)), calculator);
        first = end;
    }
    if (progress && !progress(stored.size(), total))
        throw Stopped();
    p.queueText(tx.commitStatement());
    p.sync();
    tx.committed();
    return stored;
}

StoredReceipt ReceiptGenerator::store(const BatchEntry &entry)
{
    Transaction tx(m_db);
    Access::require(m_db, Access::Action::Issue);
    if (!m_calculator)
        m_calculator = std::make_unique<TaxCalculator>(ReceiptStore::taxCalculator(m_db));
    if (m_db.dialect().batchesStatements())
        return storeOnServer(entry, *m_calculator, tx);
    const StoredReceipt stored = storeOne(entry, *m_calculator);
    tx.commit();
    return stored;
}

QList<StoredReceipt> ReceiptGenerator::generate(const QList<BatchEntry> &entries,
                                                const std::function<bool(int, int)> &progress)
{
    Transaction tx(m_db);
    return generateAndCommit(tx, entries, progress);
}

QList<StoredReceipt> ReceiptGenerator::generateAndCommit(Transaction &tx, const QList<BatchEntry> &entries,
                                                         const std::function<bool(int, int)> &progress)
{
    QList<StoredReceipt> stored;
    const int total = entries.size();
    try {
        Access::require(m_db, Access::Action::Issue);
        if (m_db.dialect().batchesStatements())
            return generateOnServer(entries, progress, tx);
        const TaxCalculator calculator = ReceiptStore::taxCalculator(m_db);
        for (const BatchEntry &entry : entries) {
            if (progress && !progress(stored.size(), total))
                throw Stopped();
            stored << storeOne(entry, calculator);
        }
        if (progress && !progress(stored.size(), total))
            throw Stopped();
        tx.commit();
    } catch (const Stopped &) {
        return {};
    }
    return stored;
}
