zelvarin_add_module(data)
target_link_libraries(zelvarin_data PUBLIC Qt6::Core Qt6::Gui Qt6::Sql
                      PRIVATE OpenSSL::Crypto SQLite::SQLite3 PostgreSQL::PostgreSQL)
configure_file(version.h.in ${CMAKE_CURRENT_BINARY_DIR}/generated/version.h @ONLY)
target_include_directories(zelvarin_data PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/generated)
target_sources(zelvarin_data PRIVATE
  data/access.cpp data/access.h
  data/audit.cpp data/audit.h
  data/backup.cpp data/backup.h
  data/serverrestore.cpp data/serverrestore.h
  data/bulkinsert.cpp data/bulkinsert.h
  data/csvtext.cpp data/csvtext.h
  data/counters.cpp data/counters.h
  data/collation.cpp data/collation.h
  data/commandline.cpp data/commandline.h
  data/database.cpp data/database.h
  data/dialect.cpp data/dialect.h
  data/databasecontents.cpp data/databasecontents.h
  data/databasecopy.cpp data/databasecopy.h
  data/rawrows.cpp data/rawrows.h
  data/queryrows.cpp data/queryrows.h
  data/querymodel.cpp data/querymodel.h
  data/rowstream.h
  data/sqliteraw.cpp data/sqliteraw.h
  data/serverpipeline.cpp data/serverpipeline.h
  data/dates.h
  data/dberror.cpp data/dberror.h
  data/inputerror.h
  data/digits.cpp data/digits.h
  data/fetchedmodel.cpp data/fetchedmodel.h
  data/decimal.cpp data/decimal.h
  data/money.cpp data/money.h
  data/passwordhash.cpp data/passwordhash.h
  data/outputfile.cpp data/outputfile.h
  data/privatefile.cpp data/privatefile.h
  data/prompter.cpp data/prompter.h
  data/query.cpp data/query.h
  data/strcon.cpp data/strcon.h
  data/systemreason.cpp data/systemreason.h
  data/structurecheck.cpp data/structurecheck.h
  data/table.cpp data/table.h
  data/textcheck.cpp data/textcheck.h
)
qt_add_resources(zelvarin_data "zelvarin_schema" PREFIX "/zelvarin" BASE data FILES data/schema.sql)

zelvarin_add_module(data UI)
target_link_libraries(zelvarin_data_ui PUBLIC zelvarin_data Qt6::Widgets)
target_sources(zelvarin_data_ui PRIVATE
  data/ui/application.cpp data/ui/application.h
  data/ui/currencyedit.cpp data/ui/currencyedit.h
  data/ui/dataentry.cpp data/ui/dataentry.h
  data/ui/dateedit.cpp data/ui/dateedit.h
  data/ui/databinder.cpp data/ui/databinder.h
  data/ui/dbnavigator.cpp data/ui/dbnavigator.h
  data/ui/errorguard.cpp data/ui/errorguard.h
  data/ui/foldedkeysearch.cpp data/ui/foldedkeysearch.h
  data/ui/lookupbox.cpp data/ui/lookupbox.h
  data/ui/messageboxprompter.cpp data/ui/messageboxprompter.h
  data/ui/rowshading.cpp data/ui/rowshading.h
  data/ui/windowframe.cpp data/ui/windowframe.h
  data/ui/workingdialog.cpp data/ui/workingdialog.h
)
