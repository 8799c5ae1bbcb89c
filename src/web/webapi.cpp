#include "web/webapi.h"

#include "data/audit.h"
#include "data/database.h"
#include "data/dates.h"
#include "data/dberror.h"
#include "data/fetchedmodel.h"
#include "data/querymodel.h"
#include "data/money.h"
#include "data/strcon.h"
#include "events/eventerror.h"
#include "events/monthevents.h"
#include "events/monthexport.h"
#include "events/monthsummary.h"
#include "shell/userstore.h"
#include "web/zipwriter.h"
#include "history/receiptlist.h"
#include "receipts/batchissue.h"
#include "registries/searchlistmodel.h"
#include "receipts/receiptgenerator.h"
#include "history/receiptliststore.h"
#include "receipts/receiptstore.h"
#include "layout/layoutengine.h"
#include "reports/incomestatement.h"
#include "reports/reportcatalogue.h"
#include "reports/reportcsv.h"
#include "reports/reportviews.h"
#include "reports/transportir.h"
#include "web/sessionstore.h"
#include "web/webreply.h"
#include "web/webserver.h"

#include <httplib.h>

#include <QAbstractItemModel>
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <memory>

namespace WebApi {

namespace {

using WebReply::param;

// The most receipts one request names (a batch of a month, with room).
constexpr int MaxCodes = 2000;

// A model's column by its field name, whatever case the engine gives it.
int columnOf(const QAbstractItemModel &model, const QString &field)
{
    for (int c = 0; c < model.columnCount(); ++c) {
        if (model.headerData(c, Qt::Horizontal).toString().compare(field, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

QString text(const QAbstractItemModel &model, int row, int column)
{
    return column < 0 ? QString() : model.index(row, column).data().toString().trimmed();
}

// "000001,2,000003" -> padded codes; false when one is not a code.
bool codesOf(const QString &list, QStringList *codes)
{
    static const QRegularExpression code(QStringLiteral("^\\d{1,6}$"));
    for (const QString &c : list.split(u',', Qt::SkipEmptyParts)) {
        if (!code.match(c.trimmed()).hasMatch())
            return false;
        *codes << StrCon::PadCode(c.trimmed());
    }
    codes->removeDuplicates();
    return !codes->isEmpty() && codes->size() <= MaxCodes;
}

QStringList codesOfBody(const httplib::Request &req, bool *ok)
{
    QStringList codes;
    const QJsonArray list =
        QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object().value(QStringLiteral("codigos")).toArray();
    QStringList typed;
    for (const QJsonValue &v : list)
        typed << v.toString();
    *ok = codesOf(typed.join(u','), &codes);
    return codes;
}

std::shared_ptr<QTemporaryFile> newOutput()
{
    auto file = std::make_shared<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("zelvarin-web-XXXXXX")));
    if (!file->open())
        throw DbError(QStringLiteral("Não foi possível gravar o arquivo temporário: %1").arg(file->errorString()),
                      DbError::Kind::Storage);
    return file;
}

void sendPdf(Call &call, const ReportViews::Printout &printout, const QString &layouts, const QString &name,
             std::function<void()> served = {})
{
    const Layout layout = LayoutEngine::load(LayoutEngine::layoutPath(layouts, printout.layoutFile));
    auto file = newOutput();
    LayoutEngine::writePdf(layout, printout.views, file.get());
    WebReply::download(call.res, file, "application/pdf", name, std::move(served));
}

// Refuses codes that name no receipt (404), naming them; true when all do.
bool allKnown(Call &call, const QStringList &codes)
{
    const QStringList unknown = ReceiptStore::unknownCodes(call.db, codes);
    if (unknown.isEmpty())
        return true;
    WebReply::error(call.res, 404,
                    QStringLiteral("Recibo(s) não cadastrado(s): %1. Nada foi feito.").arg(unknown.join(QStringLiteral(", "))),
                    QJsonObject{{QStringLiteral("naoEncontrados"), QJsonArray::fromStringList(unknown)}});
    return false;
}

QString unknown(const char *what, const QString &code, bool feminine)
{
    return QStringLiteral("%1 %2 não cadastrad%3").arg(QLatin1String(what), code, feminine ? u"a" : u"o");
}

// A code of a filter ("" or absent: every one).
QString filterCode(const httplib::Request &req, const char *name)
{
    const QString typed = param(req, name);
    return typed.isEmpty() ? ReceiptList::Empty : StrCon::PadCode(typed);
}

} // namespace

void departments(Call &call)
{
    const std::unique_ptr<QAbstractItemModel> model = fetchedModel(ReceiptStore::departments(call.db));
    QJsonArray list;
    for (int r = 0; r < model->rowCount(); ++r)
        list << QJsonObject{{QStringLiteral("cod"), text(*model, r, 0)}, {QStringLiteral("descricao"), text(*model, r, 1)}};
    WebReply::json(call.res, 200, list);
}

void services(Call &call)
{
    const QString department = StrCon::PadCode(param(call.req, "secretaria"));
    const QString kind = BatchIssue::kindFor(param(call.req, "tipo"));
    if (kind.isEmpty()) {
        WebReply::error(call.res, 400, QStringLiteral("Informe o tipo de recibo."));
        return;
    }
    const std::unique_ptr<QAbstractItemModel> model = fetchedModel(ReceiptStore::services(call.db, department, kind));
    const int doc = columnOf(*model, QStringLiteral("Doc"));
    const int supplierCode = columnOf(*model, QStringLiteral("Fornecedor"));
    const int name = columnOf(*model, QStringLiteral("NOME"));
    const int description = columnOf(*model, QStringLiteral("Historico"));
    const int object = columnOf(*model, QStringLiteral("Objeto"));
    const int cpf = columnOf(*model, QStringLiteral("CPF"));
    QJsonArray list;
    for (int r = 0; r < model->rowCount(); ++r)
        list << QJsonObject{{QStringLiteral("servico"), text(*model, r, doc)},
                            {QStringLiteral("fornecedor"), text(*model, r, supplierCode)},
                            {QStringLiteral("nome"), text(*model, r, name)},
                            {QStringLiteral("cpf"), text(*model, r, cpf)},
                            {QStringLiteral("historico"), text(*model, r, description)},
                            {QStringLiteral("objeto"), text(*model, r, object)}};
    WebReply::json(call.res, 200, list);
}

void issueBatch(Call &call)
{
    const QString contentType = QString::fromStdString(call.req.get_header_value("Content-Type"));
    if (!contentType.startsWith(u"text/csv")) {
        WebReply::error(call.res, 415, QStringLiteral("Envie o lote como text/csv."));
        return;
    }
    const QString typedKind = param(call.req, "tipo");
    const QString kind = BatchIssue::kindFor(typedKind);
    if (kind.isEmpty()) {
        WebReply::error(call.res, 400,
                        QStringLiteral("Tipo de recibo desconhecido '%1' (SERVIÇOS, TRANSPORTES, ALUGUEL DE IMÓVEIS ou "
                                       "VIAGENS).")
                            .arg(typedKind));
        return;
    }
    const QString department = StrCon::PadCode(param(call.req, "secretaria"));
    if (param(call.req, "secretaria").isEmpty()
        || ReceiptListStore::lookupText(call.db, ReceiptList::Lookup::Departments, department).isEmpty()) {
        WebReply::error(call.res, 400, QStringLiteral("Secretaria %1 não cadastrada.").arg(department));
        return;
    }
    QByteArray body = QByteArray::fromStdString(call.req.body);
    QBuffer batch(&body);
    batch.open(QIODevice::ReadOnly);
    const bool again = param(call.req, "novamente") == u"1";
    const BatchIssue::Outcome issued = BatchIssue::issue(call.db, department, kind, batch, again);
    if (issued.previous) {
        WebReply::error(call.res, 409,
                        QStringLiteral("Este lote já foi emitido em %1 por %2: recibos %3. Nenhum recibo foi gravado.")
                            .arg(issued.previous->when.toString(QStringLiteral("dd/MM/yyyy 'às' HH:mm:ss")),
                                 issued.previous->user, BatchStore::ranges(issued.previous->codes)),
                        {{QStringLiteral("recibos"), QJsonArray::fromStringList(issued.previous->codes)}});
        return;
    }
    if (!issued.errors.isEmpty()) {
        WebReply::error(call.res, 422, QStringLiteral("Nenhum recibo foi gravado."),
                        {{QStringLiteral("linhas"), QJsonArray::fromStringList(issued.errors)}});
        return;
    }
    // Objects written in the order of the command line's fields, Cod first.
    const QStringList names = BatchIssue::fieldNames();
    QByteArray out = "[";
    for (const StoredReceipt &r : issued.receipts) {
        const QStringList fields = BatchIssue::fields(r);
        out += out.size() > 1 ? ",{" : "{";
        for (int i = 0; i < names.size(); ++i) {
            const QByteArray value = QJsonDocument(QJsonArray{fields.value(i)}).toJson(QJsonDocument::Compact);
            out += (i ? ",\"" : "\"") + names[i].toUtf8() + "\":" + value.mid(1, value.size() - 2);
        }
        out += '}';
    }
    out += ']';
    WebReply::json(call.res, 201, out);
}

void receipts(Call &call)
{
    ReceiptList::Filter filter;
    filter.from = Dates::fromTyped(param(call.req, "de"));
    filter.to = Dates::fromTyped(param(call.req, "ate"));
    if (!filter.from.isValid() || !filter.to.isValid() || filter.to < filter.from) {
        WebReply::error(call.res, 400, QStringLiteral("Informe um período válido (dd/mm/aaaa)."));
        return;
    }
    filter.department = filterCode(call.req, "secretaria");
    filter.second = filterCode(call.req, "fornecedor");
    constexpr int MaxRows = 1000;
    const std::unique_ptr<QAbstractItemModel> model =
        fetchedModel(ReceiptListStore::model(call.db, ReceiptList::Columns::Reprint, filter), MaxRows + 1);
    const QList<QPair<QString, QString>> columns = ReceiptList::gridColumns(ReceiptList::View::Reprint);
    QJsonArray headings;
    QList<int> indexes;
    for (const auto &c : columns) {
        headings << c.second;
        indexes << columnOf(*model, c.first);
    }
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    QJsonArray rows;
    for (int r = 0; r < std::min(MaxRows, model->rowCount()); ++r) {
        QJsonArray row;
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant value = model->index(r, indexes[i]).data();
            if (ReceiptList::isMoneyField(columns[i].first))
                row << MoneyFormat::currency(Money::fromReais(value.toDouble()), brazil);
            else if (columns[i].first == u"Data")
                row << Dates::typed(Dates::fromStored(value));
            else
                row << value.toString().trimmed();
        }
        rows << row;
    }
    WebReply::json(call.res, 200,
                   QJsonObject{{QStringLiteral("colunas"), headings},
                               {QStringLiteral("linhas"), rows},
                               {QStringLiteral("mais"), model->rowCount() > MaxRows || model->canFetchMore(QModelIndex())}});
}

void receiptsPdf(Call &call, const QString &layouts)
{
    QStringList codes;
    if (!codesOf(param(call.req, "codigos"), &codes)) {
        WebReply::error(call.res, 400, QStringLiteral("Informe os recibos em codigos (até %1).").arg(MaxCodes));
        return;
    }
    const bool reprint = param(call.req, "reimpressao") == u"1";
    if (reprint && !Access::allows(call.session.role, Access::Action::Reprint)) {
        WebReply::error(call.res, 403, Access::refusal(Access::Action::Reprint));
        return;
    }
    if (!allKnown(call, codes))
        return;
    // A first print is of receipts waiting for it; any other is a reprint,
    // whose audit line is written once its PDF has been served whole.
    const QStringList waiting = ReceiptStore::waitingAmong(call.db, codes);
    QStringList reprinted = codes;
    if (!reprint) {
        for (const QString &code : waiting)
            reprinted.removeAll(code);
        if (!reprinted.isEmpty() && !Access::allows(call.session.role, Access::Action::Reprint)) {
            WebReply::error(call.res, 403, QStringLiteral("Recibo(s) já impresso(s): %1. %2")
                                               .arg(reprinted.join(QStringLiteral(", ")),
                                                    Access::refusal(Access::Action::Reprint)));
            return;
        }
    }
    SessionStore *sessions = call.sessions;
    const QByteArray token = call.token;
    Database *db = &call.db;
    ReceiptList::Filter filter;
    filter.codes = codes;
    sendPdf(call, reprint ? ReportViews::reprint(call.db, filter) : ReportViews::issuedReceipts(call.db, codes),
            layouts, QStringLiteral("recibos.pdf"), [=] {
                if (sessions) {
                    sessions->noteServed(token, SessionStore::Served::Print, waiting);
                    sessions->noteServed(token, SessionStore::Served::Reprint, reprinted);
                }
                try {
                    ReceiptListStore::recordReprint(*db, reprinted);
                } catch (const DbError &e) {
                    WebServer::log(QStringLiteral("reimpressão de %1 sem a linha da auditoria: %2 %3")
                                       .arg(reprinted.join(u','), e.message(), e.details()));
                }
            });
}

void waitingReceipts(Call &call)
{
    const QString kind = BatchIssue::kindFor(param(call.req, "tipo"));
    if (kind.isEmpty()) {
        WebReply::error(call.res, 400, QStringLiteral("Informe o tipo de recibo em tipo."));
        return;
    }
    const bool everyClerk = param(call.req, "todos") == u"1";
    QJsonArray list;
    for (const ReceiptStore::WaitingReceipt &r :
         ReceiptStore::waitingList(call.db, kind, everyClerk ? QString() : call.session.user)) {
        list.append(QJsonObject{{QStringLiteral("Cod"), r.code},
                                {QStringLiteral("Data"), r.date},
                                {QStringLiteral("Fornecedor"), r.supplier},
                                {QStringLiteral("Total"), MoneyFormat::plain(Money::fromReais(r.total))},
                                {QStringLiteral("Emissor"), r.clerk}});
    }
    WebReply::json(call.res, 200, list);
}

void markPrinted(Call &call)
{
    bool ok = false;
    const QStringList codes = codesOfBody(call.req, &ok);
    if (!ok) {
        WebReply::error(call.res, 400, QStringLiteral("Informe os recibos em {\"codigos\": [...]}."));
        return;
    }
    if (!allKnown(call, codes))
        return;
    // Printed only once this session was served their PDF whole.
    const QStringList waiting = ReceiptStore::waitingAmong(call.db, codes);
    const QStringList notServed = call.sessions->takeServed(call.token, SessionStore::Served::Print, waiting);
    if (!notServed.isEmpty()) {
        call.sessions->noteServed(call.token, SessionStore::Served::Print, waiting); // kept for the next try
        for (const QString &code : notServed)
            call.sessions->takeServed(call.token, SessionStore::Served::Print, {code});
        WebReply::error(call.res, 409,
                        QStringLiteral("O PDF do(s) recibo(s) %1 ainda não foi baixado nesta sessão: baixe-o antes de "
                                       "confirmar a impressão. Nada foi marcado.")
                            .arg(notServed.join(QStringLiteral(", "))),
                        QJsonObject{{QStringLiteral("naoBaixados"), QJsonArray::fromStringList(notServed)}});
        return;
    }
    ReceiptStore::markPrinted(call.db, waiting);
    WebReply::json(call.res, 200, QJsonObject{{QStringLiteral("naoEncontrados"), QJsonArray()}});
}

void markReprinted(Call &call)
{
    bool ok = false;
    const QStringList codes = codesOfBody(call.req, &ok);
    if (!ok) {
        WebReply::error(call.res, 400, QStringLiteral("Informe os recibos em {\"codigos\": [...]}."));
        return;
    }
    if (!allKnown(call, codes))
        return;
    // A reprint served by this program has its line already: one line each.
    ReceiptListStore::recordReprint(call.db, call.sessions->takeServed(call.token, SessionStore::Served::Reprint, codes));
    WebReply::json(call.res, 200, QJsonObject{});
}

void changeOwnPassword(Call &call)
{
    const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(call.req.body)).object();
    const QString current = body.value(QStringLiteral("atual")).toString();
    const QString password = body.value(QStringLiteral("nova")).toString();
    try {
        UserStore::changeOwnPassword(call.db, current, password);
    } catch (const DbError &e) {
        if (e.kind() == DbError::Kind::Busy || !e.details().isEmpty())
            throw;
        WebReply::error(call.res, e.kind() == DbError::Kind::Refused ? 403 : 422, e.message());
        return;
    }
    WebReply::json(call.res, 200, QJsonObject{{QStringLiteral("mensagem"), QStringLiteral("Senha trocada.")}});
}

void report(Call &call, const QString &layouts)
{
    const httplib::Request &req = call.req;
    const QString kind = QString::fromStdString(req.matches[1]);
    const bool pdf = req.matches[2] == "pdf";
    const QString fileName = kind + (pdf ? QStringLiteral(".pdf") : QStringLiteral(".csv"));
    const Database &db = call.db;
    auto bad = [&](const QString &why) { WebReply::error(call.res, 400, why); };
    auto send = [&](const std::shared_ptr<QTemporaryFile> &file) {
        WebReply::download(call.res, file, pdf ? "application/pdf" : "text/csv; charset=utf-8", fileName);
    };
    auto csvFailed = [&](const QString &why) {
        WebReply::error(call.res, 500, QStringLiteral("Não foi possível gravar o relatório: %1").arg(why));
    };

    using ReportCatalogue::Family;
    using ReportCatalogue::Filter;
    const ReportCatalogue::Report *report = ReportCatalogue::find(kind);
    if (!report) {
        WebReply::error(call.res, 404,
                        QStringLiteral("Relatório desconhecido '%1' (%2).").arg(kind, ReportCatalogue::names()));
        return;
    }

    if (report->family == Family::MonthSummary) {
        static const QRegularExpression shape(QStringLiteral("^(\\d{2})/(\\d{4})$"));
        const auto m = shape.match(param(req, "mes"));
        const int month = m.captured(1).toInt();
        const int year = m.captured(2).toInt();
        if (!m.hasMatch() || month < 1 || month > 12 || year < 2000) {
            bad(QStringLiteral("Informe o mês em mes (MM/AAAA)."));
            return;
        }
        const MonthSummary::Summary summary = MonthSummary::load(db, year, month);
        auto file = newOutput();
        QString why;
        if (pdf)
            LayoutEngine::writePdf(MonthSummary::layout(summary), MonthSummary::views(summary), file.get());
        else if (!MonthSummary::writeCsv(summary, *file, &why))
            return csvFailed(why);
        send(file);
        return;
    }

    if (report->family == Family::IncomeStatement) {
        const QString yearText = param(req, "ano");
        bool ok = false;
        const int year = yearText.toInt(&ok);
        if (!ok || yearText.size() != 4 || year < Dates::FirstYear || year > Dates::LastYear) {
            bad(QStringLiteral("Informe o ano-calendário em ano (AAAA)."));
            return;
        }
        IncomeStatement::Filter filter;
        filter.year = year;
        filter.department = filterCode(req, "secretaria");
        filter.supplier = filterCode(req, "fornecedor");
        if (!ReportCatalogue::registered(db, Filter::Department, filter.department))
            return bad(unknown("Secretaria", filter.department, true));
        if (!ReportCatalogue::registered(db, Filter::Supplier, filter.supplier))
            return bad(unknown("Fornecedor", filter.supplier, false));
        auto file = newOutput();
        QString why;
        if (pdf) {
            const Layout layout =
                LayoutEngine::load(LayoutEngine::layoutPath(layouts, IncomeStatement::LayoutFile));
            LayoutEngine::writePdf(layout, IncomeStatement::views(db, filter, QDate::currentDate()), file.get());
        } else if (!IncomeStatement::csv(db, filter, *file, &why)) {
            return csvFailed(why);
        }
        send(file);
        return;
    }

    // A filter the report cannot apply is refused, not silently ignored.
    for (const Filter filter : {Filter::Supplier, Filter::Classification, Filter::Kind}) {
        const QString option = ReportCatalogue::option(filter);
        if (!ReportCatalogue::applies(*report, filter) && !param(req, option.toLatin1().constData()).isEmpty())
            return bad(QStringLiteral("O filtro %1 não se aplica ao relatório %2.").arg(option, kind));
    }
    ReceiptList::Filter filter;
    filter.from = Dates::fromTyped(param(req, "de"));
    filter.to = Dates::fromTyped(param(req, "ate"));
    if (!filter.from.isValid() || !filter.to.isValid())
        return bad(QStringLiteral("Informe datas válidas em de e ate (dd/mm/aaaa)."));
    if (filter.to < filter.from)
        return bad(QStringLiteral("Informe um período válido (a data final antes da inicial)."));
    filter.department = filterCode(req, "secretaria");
    const Filter secondFilter = ReportCatalogue::secondFilter(*report);
    filter.second = filterCode(req, ReportCatalogue::option(secondFilter).toLatin1().constData());
    if (ReportCatalogue::applies(*report, Filter::Kind)) {
        filter.byKind = !param(req, "tipo").isEmpty();
        filter.kind = param(req, "tipo");
    }
    if (ReportCatalogue::needs(*report, secondFilter) && filter.second == ReceiptList::Empty)
        return bad(QStringLiteral("O relatório %1 precisa do %2.").arg(kind, ReportCatalogue::option(secondFilter)));
    if (!ReportCatalogue::registered(db, Filter::Department, filter.department))
        return bad(unknown("Secretaria", filter.department, true));
    if (!ReportCatalogue::registered(db, secondFilter, filter.second))
        return bad(secondFilter == Filter::Classification ? unknown("Classificação", filter.second, true)
                                                          : unknown("Fornecedor", filter.second, false));

    auto file = newOutput();
    if (pdf) {
        const ReportViews::Printout printout = ReportCatalogue::printout(db, *report, filter);
        const Layout layout = LayoutEngine::load(LayoutEngine::layoutPath(layouts, printout.layoutFile));
        LayoutEngine::writePdf(layout, printout.views, file.get());
    } else {
        QString why;
        if (!ReportCatalogue::writeCsv(db, *report, filter, *file, &why))
            return csvFailed(why);
    }
    send(file);
}

void auditCsv(Call &call)
{
    Audit::Filter filter;
    filter.from = Dates::fromTyped(param(call.req, "de"));
    filter.to = Dates::fromTyped(param(call.req, "ate"));
    filter.user = param(call.req, "usuario");
    filter.action = param(call.req, "acao");
    auto file = newOutput();
    Audit::writeCsv(call.db, filter, *file);
    WebReply::download(call.res, file, "text/csv; charset=utf-8", QStringLiteral("auditoria.csv"));
}

// A register's search list, as the windows' search lists show it: from the
// first row whose name (or CPF, or address) begins with what was typed,
// without regard to accents and case.
void registry(Call &call)
{
    const bool suppliers = call.req.matches[1] == "fornecedores";
    SearchListModel model(call.db, suppliers ? SearchListSetup::suppliers() : SearchListSetup::services());
    if (!model.open()) {
        WebReply::error(call.res, 500, DbError::GeneralMessage);
        return;
    }
    const QString typed = param(call.req, "busca");
    const int first = typed.isEmpty() ? 0 : model.find(typed);
    constexpr int PageRows = 50;
    QJsonArray headings{QStringLiteral("Código")};
    for (int c = 0; c < model.columnCount(); ++c)
        headings << model.headerData(c, Qt::Horizontal).toString();
    QJsonArray rows;
    for (int r = std::max(first, 0); first >= 0 && r < std::min(model.rowCount(), first + PageRows); ++r) {
        QJsonArray row{model.value(r, model.setup().codeField).toString().trimmed()};
        for (int c = 0; c < model.columnCount(); ++c)
            row << model.data(model.index(r, c)).toString().trimmed();
        rows << row;
    }
    WebReply::json(call.res, 200,
                   QJsonObject{{QStringLiteral("titulo"), model.setup().title},
                               {QStringLiteral("colunas"), headings},
                               {QStringLiteral("linhas"), rows},
                               {QStringLiteral("total"), model.rowCount()}});
}

void monthEvents(Call &call, const WebOptions &options)
{
    static const QRegularExpression shape(QStringLiteral("^(\\d{2})/(\\d{4})$"));
    const auto m = shape.match(param(call.req, "mes"));
    const int month = m.captured(1).toInt();
    const int year = m.captured(2).toInt();
    if (!m.hasMatch() || month < 1 || month > 12 || year < 2000) {
        WebReply::error(call.res, 400, QStringLiteral("Informe o mês em mes (MM/AAAA)."));
        return;
    }
    // The events go signed or not at all, as from the command line.
    if (options.eventCertificate.isEmpty()) {
        WebReply::error(call.res, 501,
                        QStringLiteral("Os eventos do mês são assinados com o certificado A1 do órgão, e este servidor "
                                       "foi iniciado sem ele (--certificado-eventos e --senha-eventos-arquivo). Gere-os "
                                       "no programa da área de trabalho ou com zelvarin-cli eventos."));
        return;
    }
    const QString period = QStringLiteral("%1/%2").arg(month, 2, 10, QLatin1Char('0')).arg(year);
    QTemporaryDir work(QDir::temp().filePath(QStringLiteral("zelvarin-web-XXXXXX")));
    if (!work.isValid())
        throw DbError(QStringLiteral("Não foi possível gravar o arquivo temporário: %1").arg(work.errorString()),
                      DbError::Kind::Storage);
    const QString folder = work.filePath(QStringLiteral("eventos"));
    MonthExporter::Result result;
    try {
        result = MonthEvents::write(call.db, {year, month, folder, options.eventCertificate, options.eventPassword,
                                              options.schemas, QDateTime::currentDateTime()});
    } catch (const EventError &e) {
        WebReply::error(call.res, 422, e.message() + QStringLiteral("\nNada foi gravado."));
        return;
    }
    if (result.events() == 0) {
        WebReply::error(call.res, 404, QStringLiteral("Nenhum recibo em %1: nenhum evento gravado.").arg(period));
        return;
    }
    auto file = newOutput();
    ZipWriter zip(*file);
    for (const QString &name : std::as_const(result.files)) {
        QFile xml(QDir(folder).filePath(name));
        if (!xml.open(QIODevice::ReadOnly) || !zip.add(name, xml.readAll()))
            throw DbError(QStringLiteral("Não foi possível gravar o arquivo temporário: %1").arg(file->errorString()),
                          DbError::Kind::Storage);
    }
    if (!zip.finish())
        throw DbError(QStringLiteral("Não foi possível gravar o arquivo temporário: %1").arg(file->errorString()),
                      DbError::Kind::Storage);
    WebReply::download(call.res, file, "application/zip",
                       QStringLiteral("eventos-%1-%2.zip").arg(year).arg(month, 2, 10, QLatin1Char('0')));
}

} // namespace WebApi
