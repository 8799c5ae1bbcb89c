#include "monthevents.h"

#include "events/eventsettingsstore.h"
#include "events/eventstore.h"

#include <QCoreApplication>
#include <QDir>

namespace MonthEvents {

MonthExporter::Result write(const Database &db, const Request &request)
{
    const EventSettings settings = EventSettingsStore::load(db);
    QString schemas = request.schemas;
    if (schemas.isEmpty())
        schemas = settings.schemaFolder;
    if (schemas.isEmpty())
        schemas = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("esquemas"));
    const EventSchemas validators = EventSchemas::load(schemas);
    const XmlSigner signer = XmlSigner::fromPkcs12(request.certificate, request.password, request.now);
    MonthExporter exporter(settings, signer, validators,
                           {request.year, request.month, request.outputFolder, request.now});
    EventStore::forEachBeneficiary(db, request.year, request.month,
                                   [&](BeneficiaryMonth &&m) { exporter.add(std::move(m)); });
    return exporter.finish();
}

} // namespace MonthEvents
