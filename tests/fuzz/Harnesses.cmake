# The fuzz harnesses, shared by the fuzzing build (tests/fuzz/CMakeLists.txt,
# scripts/fuzz.sh) and the tests' replay of their seeds (tests/CMakeLists.txt).
# Each is fuzz_<name>.cpp with its seeds in corpus/<name>/.
set(QV_FUZZERS json json_script ini command_line compat update_reply url_db zip_reader assolce stkafacon asclient allix price_workbook)
list(APPEND QV_FUZZERS support_messages)
set(qv_fuzz_extra_support_messages ${CMAKE_SOURCE_DIR}/src/maintenance/SupportMessages.cpp)
# The readers of the accounting programs' files are compiled into their
# harnesses, instrumented, without the rest of their subsystem.
set(qv_fuzz_extra_assolce ${CMAKE_SOURCE_DIR}/src/exchanges/ExchangeFiles.cpp)
set(qv_fuzz_extra_stkafacon ${CMAKE_SOURCE_DIR}/src/exchanges/ExchangeFiles.cpp)
set(qv_fuzz_extra_asclient ${CMAKE_SOURCE_DIR}/src/exchanges/ExchangeFiles.cpp)
set(qv_fuzz_extra_allix ${CMAKE_SOURCE_DIR}/src/formulas/AllixFile.cpp)
set(qv_fuzz_extra_price_workbook ${CMAKE_SOURCE_DIR}/src/formulas/AllixFile.cpp ${CMAKE_SOURCE_DIR}/src/formulas/PriceWorkbook.cpp
    ${CMAKE_SOURCE_DIR}/src/formulas/PriceImport.cpp)
list(APPEND QV_FUZZERS journal)
set(qv_fuzz_extra_journal ${CMAKE_SOURCE_DIR}/src/terminal/JournalRecords.cpp)
list(APPEND QV_FUZZERS sms_replies)
set(qv_fuzz_extra_sms_replies ${CMAKE_SOURCE_DIR}/src/exchanges/SmsReplies.cpp)
# The readers below run, where they need rows, against an SQLite database
# (FuzzSupport's OpenDatabase), with the subsystems they call.
list(APPEND QV_FUZZERS silo_stocks pyxolde_send print_template client_renumbering sql_script terminal_replies)
set(qv_fuzz_extra_silo_stocks ${CMAKE_SOURCE_DIR}/src/rawmaterials/PyxoldeExchange.cpp)
set(qv_fuzz_extra_print_template ${CMAKE_SOURCE_DIR}/src/labels/FeedLabelText.cpp ${CMAKE_SOURCE_DIR}/src/labels/FeedLabelValues.cpp
    ${CMAKE_SOURCE_DIR}/src/labels/BarcodeTexts.cpp)
# The libraries the harnesses call beyond the data layer and the shell.
set(qv_fuzz_libs_zip_reader qv_maintenance)
set(qv_fuzz_libs_price_workbook qv_maintenance pugixml)
set(qv_fuzz_libs_silo_stocks qv_stock)
set(qv_fuzz_libs_print_template qv_print)
set(qv_fuzz_libs_client_renumbering qv_clients)
set(qv_fuzz_libs_terminal_replies qv_terminal qv_stock)
