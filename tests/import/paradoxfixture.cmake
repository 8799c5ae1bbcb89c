# The Paradox writer and the sample old installation, shared by the import
# tests and the import benchmark.
if(NOT TARGET zelvarin_legacyfixture)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(PXLIB REQUIRED IMPORTED_TARGET pxlib)
  add_library(zelvarin_legacyfixture STATIC
    ${CMAKE_CURRENT_LIST_DIR}/paradoxwriter.cpp ${CMAKE_CURRENT_LIST_DIR}/paradoxwriter.h
    ${CMAKE_CURRENT_LIST_DIR}/legacyfixture.cpp ${CMAKE_CURRENT_LIST_DIR}/legacyfixture.h)
  target_link_libraries(zelvarin_legacyfixture PUBLIC Qt6::Core PRIVATE PkgConfig::PXLIB)
  target_include_directories(zelvarin_legacyfixture PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  qt_add_executable(make_legacy_fixtures ${CMAKE_CURRENT_LIST_DIR}/makelegacyfixtures.cpp)
  target_link_libraries(make_legacy_fixtures PRIVATE zelvarin_legacyfixture)
endif()
