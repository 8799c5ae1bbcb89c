# zelvarin-web: the clerk's daily work through a browser (docs/web.md). The
# pages in web/ are compiled in; the connections are the program's own
# (HttpServer, TLS through OpenSSL), the requests and answers cpp-httplib's
# types.
find_package(PkgConfig REQUIRED)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

zelvarin_add_module(web)
target_link_libraries(zelvarin_web PUBLIC zelvarin_events zelvarin_shell PkgConfig::HTTPLIB PRIVATE PkgConfig::Deflate OpenSSL::SSL OpenSSL::Crypto)
target_sources(zelvarin_web PRIVATE
  web/httpconnection.cpp web/httpconnection.h
  web/httprequestparser.cpp web/httprequestparser.h
  web/httpserver.cpp web/httpserver.h
  web/loginqueue.cpp web/loginqueue.h
  web/registryapi.cpp web/registryapi.h
  web/sessionstore.cpp web/sessionstore.h
  web/webapi.cpp web/webapi.h
  web/webreply.cpp web/webreply.h
  web/webserver.cpp web/webserver.h
  web/zipwriter.cpp web/zipwriter.h
)

qt_add_executable(zelvarin-web web/main.cpp)
target_link_libraries(zelvarin-web PRIVATE zelvarin_web)
set_target_properties(zelvarin-web PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})

file(GLOB ZELVARIN_WEB_PAGES CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/web
     ${PROJECT_SOURCE_DIR}/web/*.html ${PROJECT_SOURCE_DIR}/web/*.js ${PROJECT_SOURCE_DIR}/web/*.css
     ${PROJECT_SOURCE_DIR}/web/*.svg)
set(ZELVARIN_WEB_FILES)
foreach(page ${ZELVARIN_WEB_PAGES})
  list(APPEND ZELVARIN_WEB_FILES ${PROJECT_SOURCE_DIR}/web/${page})
endforeach()
qt_add_resources(zelvarin-web web_pages PREFIX /web BASE ${PROJECT_SOURCE_DIR}/web FILES ${ZELVARIN_WEB_FILES})
