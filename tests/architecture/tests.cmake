# Statements and Qt's SQL classes only in the data layer and the stores.
add_test(NAME tst_sqlonlyinstores
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/architecture/sql-only-in-stores.sh ${PROJECT_SOURCE_DIR})
# Includes the modules' header links cannot refuse.
add_test(NAME tst_includeswithinwalls
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/architecture/includes-within-walls.sh ${PROJECT_SOURCE_DIR})
