#include "monthexport.h"

#include "eventerror.h"
#include "data/database.h"
#include "eventsettingsstore.h"
#include "taxes/taxrulestore.h"
#include "data/outputfile.h"
#include "registries/receiptkind.h"
#include "registries/cpf.h"
#include "version.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {
// The files' contents reach the disk before the rename shows them.
void syncFolder(const QString &path)
{
#ifdef Q_OS_LINUX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(path)
#endif
}

QString findSchema(const QString &folder, const QString &pattern)
{
    QDirIterator it(folder, {pattern}, QDir::Files, QDirIterator::Subdirectories);
    QStringList found;
    while (it.hasNext())
        found << it.next();
    found.sort();
    if (found.isEmpty())
        throw EventError(QStringLiteral("O esquema %1 não está em %2.").arg(pattern, QDir::toNativeSeparators(folder)));
    return found.constLast();
}
}

EventSchemas EventSchemas::load(const QString &folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        throw EventError(QStringLiteral("A pasta dos esquemas (XSD) do eSocial e da EFD-Reinf não foi encontrada: %1")
                             .arg(folder.isEmpty() ? QStringLiteral("(não configurada)") : QDir::toNativeSeparators(folder)));
    return EventSchemas{SchemaValidator(findSchema(folder, QStringLiteral("evtRemun.xsd"))),
                        SchemaValidator(findSchema(folder, QStringLiteral("evtPgtos.xsd"))),
                        SchemaValidator(findSchema(folder, QStringLiteral("R-4010-*.xsd"))),
                        SchemaValidator(findSchema(folder, QStringLiteral("R-4099-*.xsd"))),
                        SchemaValidator(findSchema(folder, QStringLiteral("evtTabRubrica.xsd")))};
}

QString EventSchemas::locate(const QString &configured)
{
    if (!configured.trimmed().isEmpty())
        return configured.trimmed();
    const QDir program(QCoreApplication::applicationDirPath());
    const QString beside = program.filePath(QStringLiteral("esquemas"));
    if (QFileInfo(beside).isDir())
        return beside;
    const QString installed = QDir::cleanPath(program.filePath(QStringLiteral("../share/zelvarin/esquemas")));
    return QFileInfo(installed).isDir() ? installed : beside;
}

QString EventSchemas::problem(const QString &folder)
{
    try {
        load(folder);
    } catch (const EventError &e) {
        return e.message();
    }
    return {};
}

MonthExporter::Options MonthExporter::Options::forDatabase(const Database &db, int year, int month,
                                                           const QString &outputFolder, const QDateTime &now)
{
    Options o(year, month, outputFolder, now);
    o.reserveIds = [&db](int count) {
        // The month is being read on `db`: on a server no other statement may
        // run there meanwhile, and in SQLite a write would turn that read into
        // a write transaction, refused once another program has written since
        // the read began. A connection of its own writes at once.
        const Database own = Database::openExisting(db.path());
        return EventSettingsStore::reserveEventIds(own, count);
    };
    o.rubrics = EventSettingsStore::registeredRubrics(db);
    o.rubricsWritten = [&db](const QList<RegisteredRubric> &written) { EventSettingsStore::recordRubrics(db, written); };
    if (const TaxRuleSet *set = TaxRuleStore::load(db).inForceOn(QDate(year, month, 1)))
        o.inssLimit = Money::fromDecimal(set->parameters.inssCeiling);
    return o;
}

MonthExporter::MonthExporter(const EventSettings &settings, const XmlSigner &signer, const EventSchemas &schemas,
                             const Options &options)
    : m_settings(settings), m_signer(signer), m_schemas(schemas), m_options(options)
{
    const QStringList problems = settings.problems();
    if (!problems.isEmpty())
        throw EventError(QStringLiteral("Configuração do eSocial e da EFD-Reinf incompleta:\n") + problems.join(QLatin1Char('\n')));
    m_header.year = options.year;
    m_header.month = options.month;
    m_header.environment = settings.environment;
    m_header.processVersion = QStringLiteral("Zelvarin %1").arg(QString::fromLatin1(ZelvarinVersion));
    if (!m_options.now.isValid())
        m_options.now = QDateTime::currentDateTime();
    Money inssLimit = m_options.inssLimit;
    if (inssLimit.cents() <= 0) {
        if (const TaxRuleSet *set = TaxRuleSets::law().inForceOn(QDate(options.year, options.month, 1)))
            inssLimit = Money::fromDecimal(set->parameters.inssCeiling);
    }
    m_rules.emplace(settings.role(EventSettings::InssWithheld).rubric, inssLimit);
    for (const RegisteredRubric &r : std::as_const(m_options.rubrics))
        m_registered.insert(r.inscription + QLatin1Char('/') + r.table + QLatin1Char('/') + r.code, r);

    const QFileInfo out(options.outputFolder);
    if (options.outputFolder.isEmpty())
        throw EventError(QStringLiteral("Informe a pasta de saída."));
    if (out.exists() && (!out.isDir() || !QDir(out.absoluteFilePath()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot)))
        throw EventError(QStringLiteral("A pasta %1 já existe e não está vazia: escolha uma pasta nova.")
                             .arg(QDir::toNativeSeparators(out.absoluteFilePath())));
    const QDir parent = out.absoluteDir();
    if (!parent.exists())
        throw EventError(QStringLiteral("A pasta %1 não existe.").arg(QDir::toNativeSeparators(parent.absolutePath())));
    // Beside the output, so that the final rename stays on one file system.
    m_temp = std::make_unique<QTemporaryDir>(parent.absoluteFilePath(QStringLiteral(".%1-XXXXXX").arg(out.fileName())));
    if (!m_temp->isValid())
        throw EventError(QStringLiteral("Não foi possível criar uma pasta temporária em %1: %2")
                             .arg(QDir::toNativeSeparators(parent.absolutePath()), m_temp->errorString()));
}

MonthExporter::~MonthExporter() = default;

QString MonthExporter::nextId(const QString &inscription)
{
    // Numbers are taken from the database in blocks; the id keeps the last
    // five digits, so two exports started in the same second differ as long
    // as fewer than 99,999 numbers are taken in between.
    if (++m_issued > 99999)
        throw EventError(QStringLiteral("Mais de 99.999 eventos num mesmo envio."));
    if (m_idsLeft == 0) {
        constexpr int Block = 200;
        m_nextId = m_options.reserveIds ? m_options.reserveIds(Block) : m_nextId + 1;
        m_idsLeft = m_options.reserveIds ? Block : 1;
    }
    const qint64 number = m_nextId++;
    --m_idsLeft;
    return EventXml::eventId(inscription, m_options.now, int((number - 1) % 99999) + 1);
}

void MonthExporter::write(const QString &fileName, const QByteArray &xml, const SchemaValidator &schema,
                          const char *idAttribute)
{
    const QStringList broken = m_rules->check(fileName, xml);
    if (!broken.isEmpty())
        throw EventError(QStringLiteral("O evento %1 não atende às regras do leiaute:\n%2")
                             .arg(fileName, broken.join(QLatin1Char('\n'))));
    XmlDocument doc = XmlDocument::parse(xml);
    m_signer.sign(doc, QString::fromLatin1(idAttribute));
    const QString errors = schema.validate(doc);
    if (!errors.isEmpty())
        throw EventError(QStringLiteral("O evento %1 não é válido pelo esquema %2:\n%3")
                             .arg(fileName, QFileInfo(schema.path()).fileName(), errors));
    // Plain writes: the folder is what is made visible at once, by its rename
    // after one flush of the whole file system (finish()).
    // Only the owner reads them: they carry names, CPFs and amounts paid.
    const QString path = QDir(m_temp->path()).filePath(fileName);
    QFile file(path);
    const QByteArray bytes = doc.serialize();
    const QString shown = QDir(m_options.outputFolder).filePath(fileName);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw EventError(OutputFile::failure(shown, errno != 0 ? errno : EIO));
    QString why;
    errno = 0;
    file.write(bytes);
    if (!OutputFile::checkWritten(file, shown, &why))
        throw EventError(why);
    file.close();
    m_result.files << fileName;
}

void MonthExporter::add(BeneficiaryMonth month)
{
    QString refusal;
    const QString who = QStringLiteral("fornecedor %1 (%2)").arg(month.suppliers, month.name.simplified());
    if (!Cpf::isValid(month.cpf))
        refusal = QStringLiteral("%1: CPF inválido \"%2\".").arg(who, month.cpf);

    BeneficiaryMonth services = month;
    services.receipts.clear();
    BeneficiaryMonth rent = month;
    rent.receipts.clear();
    for (const PaidReceipt &r : std::as_const(month.receipts))
        (r.kind == ReceiptKind::AluguelDeImoveis ? rent : services).receipts << r;

    if (refusal.isEmpty() && !services.receipts.isEmpty()) {
        if (!month.birth.isValid())
            refusal = QStringLiteral("%1: falta a data de nascimento (exigida no S-1200 de quem não tem S-2300).").arg(who);
        else if (month.name.simplified().size() < 2)
            refusal = QStringLiteral("%1: falta o nome.").arg(who);
    }
    if (!refusal.isEmpty()) {
        m_refused << refusal;
        return;
    }
    if (!m_refused.isEmpty())
        return; // nothing more is written once the export is refused

    if (!rent.receipts.isEmpty()) {
        const QString inscription = m_settings.inscription(month.cnpj);
        write(QStringLiteral("R-4010-%1-%2.xml").arg(month.cnpj, month.cpf),
              EventXml::rentPayments(m_header, m_settings, nextId(inscription), rent), m_schemas.rent, "id");
        ++m_result.rents;
        if (!m_closingCnpj.contains(inscription)) {
            m_closingCnpj.insert(inscription, month.cnpj);
            m_closingOrder << inscription;
        }
    }
    if (!services.receipts.isEmpty()) {
        const QString key = m_settings.inscription(month.cnpj) + QLatin1Char('/') + month.cpf;
        if (key != m_personKey)
            flushPerson();
        m_personKey = key;
        m_person << services;
    }
}

void MonthExporter::registerRubrics(const QString &cnpj)
{
    // Only the program's own table: a rubric the office pointed at its
    // payroll's table is the office's to register.
    const QString inscription = m_settings.inscription(cnpj);
    for (const EventSettings::Role &role : m_settings.roles) {
        if (role.name == EventSettings::Rent || role.table != EventSettings::DefaultTable)
            continue;
        const QString key = inscription + QLatin1Char('/') + role.table + QLatin1Char('/') + role.rubric;
        const auto known = m_registered.constFind(key);
        const QByteArray probe = EventXml::rubric(m_header, m_settings, QString(), cnpj, role, QString(),
                                                  EventXml::TableOperation::Include);
        // The data as sent, without the id and the moment: what a change is.
        const QString digest = QString::fromLatin1(
            QCryptographicHash::hash(probe.mid(probe.indexOf("<dadosRubrica>")), QCryptographicHash::Sha256).toHex());
        if (known != m_registered.constEnd() && known->digest == digest)
            continue;
        const bool change = known != m_registered.constEnd();
        const RegisteredRubric registered{inscription, role.table, role.rubric,
                                          change ? known->iniValid : m_header.perApur(), digest};
        write(QStringLiteral("S-1010-%1-%2.xml").arg(inscription, role.rubric),
              EventXml::rubric(m_header, m_settings, nextId(inscription), cnpj, role, registered.iniValid,
                               change ? EventXml::TableOperation::Change : EventXml::TableOperation::Include),
              m_schemas.rubric, "");
        ++m_result.rubrics;
        m_registered.insert(key, registered);
        m_rubricsWritten << registered;
    }
}

void MonthExporter::flushPerson()
{
    if (m_person.isEmpty())
        return;
    const BeneficiaryMonth &first = m_person.constFirst();
    const QString inscription = m_settings.inscription(first.cnpj);
    registerRubrics(first.cnpj);
    const QString suffix = QStringLiteral("%1-%2.xml").arg(first.cnpj, first.cpf);
    write(QStringLiteral("S-1200-") + suffix,
          EventXml::remuneration(m_header, m_settings, nextId(inscription), m_person), m_schemas.remuneration, "");
    ++m_result.remunerations;
    write(QStringLiteral("S-1210-") + suffix, EventXml::payments(m_header, m_settings, nextId(inscription), m_person),
          m_schemas.payments, "");
    ++m_result.payments;
    m_person.clear();
    m_personKey.clear();
}

MonthExporter::Result MonthExporter::finish()
{
    if (!m_refused.isEmpty())
        throw EventError(QStringLiteral("Nenhum evento foi gravado:\n") + m_refused.join(QLatin1Char('\n')));
    flushPerson();
    // R-4099 closes the whole 4000 series of the contributor: only when this
    // program is the one that closes.
    const QStringList closings = m_settings.closesPeriod ? m_closingOrder : QStringList();
    for (const QString &inscription : closings) {
        const QString cnpj = m_closingCnpj.value(inscription);
        write(QStringLiteral("R-4099-%1.xml").arg(cnpj),
              EventXml::closing(m_header, m_settings, nextId(inscription), cnpj), m_schemas.closing, "id");
        ++m_result.closings;
    }
    if (m_result.events() == 0)
        return m_result;
    syncFolder(m_temp->path());
    const QString target = QFileInfo(m_options.outputFolder).absoluteFilePath();
    if (QFileInfo(target).isDir() && !QDir().rmdir(target))
        throw EventError(QStringLiteral("Não foi possível substituir a pasta vazia %1.").arg(QDir::toNativeSeparators(target)));
    if (!QDir().rename(m_temp->path(), target))
        throw EventError(QStringLiteral("Não foi possível criar a pasta %1.").arg(QDir::toNativeSeparators(target)));
    m_temp->setAutoRemove(false);
    if (m_options.rubricsWritten && !m_rubricsWritten.isEmpty())
        m_options.rubricsWritten(m_rubricsWritten);
    return m_result;
}
