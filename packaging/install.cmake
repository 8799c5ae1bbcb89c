# What an office computer gets: `cmake --build build --target package` makes
# zelvarin_<version>_amd64.deb with the program, the command-line companion,
# the layouts, the events' schemas, a menu entry, an icon, their manual pages, the changelog and
# the copyright file (the package is checked with lintian by tst_package).
include(GNUInstallDirs)

install(TARGETS zelvarin zelvarin-cli zelvarin-web RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Found there by the program when no "Relatrios" folder stands beside it.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/Relatrios/ DESTINATION ${CMAKE_INSTALL_DATADIR}/zelvarin/Relatrios
        PATTERN ".gitkeep" EXCLUDE)
# The official schemas (eSocial, EFD-Reinf) that every event is validated
# against, found there when no "esquemas" folder stands beside the program.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/esquemas/ DESTINATION ${CMAKE_INSTALL_DATADIR}/zelvarin/esquemas)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/zelvarin.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/zelvarin.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/layouts.md ${PROJECT_SOURCE_DIR}/docs/web.md
        ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zelvarin)

# Manual pages and the changelog carry the version and are compressed as
# Debian keeps them (gzip -9, no name or time stamp inside).
find_program(ZELVARIN_GZIP gzip REQUIRED)
function(zelvarin_gzipped source name destination)
  set(plain ${PROJECT_BINARY_DIR}/packaging/${name})
  configure_file(${source} ${plain} @ONLY)
  execute_process(COMMAND ${ZELVARIN_GZIP} -9nc ${plain} OUTPUT_FILE ${plain}.gz COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${plain}.gz DESTINATION ${destination})
endfunction()
zelvarin_gzipped(${PROJECT_SOURCE_DIR}/packaging/man/zelvarin.1 zelvarin.1 ${CMAKE_INSTALL_MANDIR}/man1)
zelvarin_gzipped(${PROJECT_SOURCE_DIR}/packaging/man/zelvarin-cli.1 zelvarin-cli.1 ${CMAKE_INSTALL_MANDIR}/man1)
zelvarin_gzipped(${PROJECT_SOURCE_DIR}/packaging/man/zelvarin-web.1 zelvarin-web.1 ${CMAKE_INSTALL_MANDIR}/man1)
# The web program's service, disabled until configured (nothing enables it).
install(FILES ${PROJECT_SOURCE_DIR}/packaging/zelvarin-web.service DESTINATION lib/systemd/system)
zelvarin_gzipped(${PROJECT_SOURCE_DIR}/packaging/changelog.in changelog ${CMAKE_INSTALL_DATADIR}/doc/zelvarin)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelvarin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zelvarin")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Controle e emissão de recibos de pagamento")
# Lines of at most 80 columns, as dpkg shows them.
set(CPACK_PACKAGE_DESCRIPTION "Emite e imprime recibos de pagamento a fornecedores, com INSS, ISS e IRRF
retidos na fonte, e os relatórios do período, em PDF/A para o arquivo.
Inclui zelvarin-cli para uso sem janelas e zelvarin-web para uso pelo
navegador.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Zelvarin <suporte@zelvarin.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The libraries the programs link (Qt 6, OpenSSL, SQLite, HarfBuzz's subsetter
# for the fonts PDFs embed, fontconfig) come from dpkg-shlibdeps; these are
# loaded at run time and no linker sees them; DejaVu Sans is the windows' sans-serif
# font (without it a bare system gives them a monospace one).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, qt6-translations-l10n, fonts-liberation2 | fonts-liberation, fonts-dejavu-core, fontconfig")
# An office on a PostgreSQL server needs the driver; a single computer does not.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6sql6-psql")
include(CPack)
