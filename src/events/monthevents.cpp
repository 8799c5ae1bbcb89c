#include "monthevents.h"

#include "events/eventsettingsstore.h"
#include "events/eventstore.h"


namespace MonthEvents {

MonthExporter::Result write(const Database &db, const Request &request)
{
    const EventSettings settings = EventSettingsStore::load(db);
    const EventSchemas validators =
        EventSchemas::load(EventSchemas::locate(request.schemas.isEmpty() ? settings.schemaFolder : request.schemas));
    const XmlSigner signer = XmlSigner::fromPkcs12(request.certificate, request.password, request.now);
    // The database is written to: the event ids' sequence.
    MonthExporter exporter(settings, signer, validators,
                           MonthExporter::Options::forDatabase(db, request.year, request.month, request.outputFolder,
                                                               request.now));
    EventStore::forEachBeneficiary(db, request.year, request.month,
                                   [&](BeneficiaryMonth &&m) { exporter.add(std::move(m)); });
    return exporter.finish();
}

} // namespace MonthEvents
