# One static library per subsystem folder: every .cpp below it (not in a nested
# subsystem folder listed separately) goes in.
function(qv_subsystem name)
  cmake_parse_arguments(QV "" "DIR" "DEPS;EXCLUDE_DIRS" ${ARGN})
  if(NOT QV_DIR)
    set(QV_DIR ${CMAKE_CURRENT_SOURCE_DIR}/${name})
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${QV_DIR}/*.cpp ${QV_DIR}/*.h ${QV_DIR}/*.ui)
  foreach(ex IN LISTS QV_EXCLUDE_DIRS)
    list(FILTER srcs EXCLUDE REGEX "^${QV_DIR}/${ex}/")
  endforeach()
  add_library(qv_${name} STATIC ${srcs})
  qv_batches(qv_${name} compiled ${QV_BATCH} ${srcs})
  target_sources(qv_${name} PRIVATE ${compiled})
  target_include_directories(qv_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  # The classes generated from .ui files ("ui_Name.h"): a window's header
  # includes its own, and the window's users (tests) read that header too.
  target_include_directories(qv_${name} PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/qv_${name}_autogen/include)
  target_link_libraries(qv_${name} PUBLIC ${QV_DEPS})
  qv_program_pch(qv_${name})
endfunction()

# The moc output of a target's headers is compiled without its precompiled
# header: most targets have no class for moc, and loading the header for an
# empty file costs seconds each time. Called where a target gets its header.
function(qv_plain_mocs target)
  get_target_property(dir ${target} BINARY_DIR)
  set_source_files_properties(${dir}/${target}_autogen/mocs_compilation.cpp TARGET_DIRECTORY ${target}
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# The program's libraries share one precompiled header (src/pch.h): each one
# weighs 160 MB and takes as long to make as a large source file. It is made
# by a target of its own that defines nothing a library does not (the
# compiler refuses a header made with a macro the user lacks, as qv_base's
# library names). Named as an include (found through src/), not by its path:
# the generated header then reads the same in every checkout, which the
# compiler cache needs.
function(qv_program_pch target)
  if(NOT TARGET qv_pch)
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/qv_pch.cpp CONTENT "// The shared precompiled header's own unit.\n")
    add_library(qv_pch STATIC ${CMAKE_BINARY_DIR}/qv_pch.cpp)
    target_include_directories(qv_pch PRIVATE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(qv_pch PRIVATE Qt6::Core)
    target_precompile_headers(qv_pch PRIVATE <pch.h>)
    # Its one source is empty: nothing for moc.
    set_target_properties(qv_pch PROPERTIES AUTOMOC OFF)
  endif()
  target_precompile_headers(${target} REUSE_FROM qv_pch)
  qv_plain_mocs(${target})
endfunction()

# A library qv_base opens on the first call into it: its file name (the
# soname read from the library file) for the stubs, its headers for every
# user; nothing links it.
function(qv_lazy_library define library headers)
  list(GET library 0 link)
  file(REAL_PATH ${link} file)
  # CMake's own ELF reader misses the name in some libraries: binutils' does not.
  execute_process(COMMAND ${CMAKE_READELF} -d ${file} OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
  string(REGEX MATCH "Library soname: \\[([^]]+)\\]" match "${dynamic}")
  set(soname "${CMAKE_MATCH_1}")
  if(failed OR NOT soname)
    message(FATAL_ERROR "No soname in ${file}")
  endif()
  target_compile_definitions(qv_base PRIVATE ${define}="${soname}")
  if(headers)
    # Read here: the imported target is not seen from other folders.
    get_target_property(dirs ${headers} INTERFACE_INCLUDE_DIRECTORIES)
    if(dirs)
      target_include_directories(qv_base SYSTEM PUBLIC ${dirs})
    endif()
  endif()
endfunction()

# Test code gets the paths header (QV_SOURCE_DIR, QV_BINARY_DIR,
# QV_SOURCE_SHARE_DIR) and line tables only for debug information: enough for a
# backtrace, and far less for the compiler and the linker to write. Test
# targets use the tests' precompiled header: their moc output goes without it.
set(QV_TEST_PATHS ${CMAKE_BINARY_DIR}/qv_test_paths.h)
configure_file(${CMAKE_SOURCE_DIR}/tests/support/TestPaths.h.in ${QV_TEST_PATHS})
function(qv_test_sources target)
  foreach(src IN LISTS ARGN)
    set_property(SOURCE ${src} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS -include ${QV_TEST_PATHS})
  endforeach()
  target_compile_options(${target} PRIVATE -g1)
  qv_plain_mocs(${target})
endfunction()

# Sources are compiled in batches, each batch one translation unit: loading
# the precompiled header costs about as much as compiling a small source, and
# the framework's templates are made once per batch instead of once per file,
# so a batch of eight takes a third of the time of its files one by one. A
# batch file includes its sources by their path in the tree, so that it reads
# the same in every checkout (CMake's own unity build writes absolute paths,
# which the compiler cache cannot share). Names private to a file are
# therefore unique within its library (HACKING.md).
set(QV_BATCH 8 CACHE STRING "Program sources compiled together (1: each on its own)")
set(QV_TEST_BATCH 8 CACHE STRING "Test sources compiled together (1: each on its own)")

# Sets `out` to the sources to compile for `target`: batches of `size` of the
# given .cpp files, which stay in the target for the IDE and AUTOMOC only.
function(qv_batches target out size)
  set(cpps ${ARGN})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  list(LENGTH cpps count)
  if(size LESS 2 OR count LESS 2)
    set(${out} ${cpps} PARENT_SCOPE)
    return()
  endif()
  set(batches "")
  math(EXPR last "${count} - 1")
  foreach(first RANGE 0 ${last} ${size})
    list(SUBLIST cpps ${first} ${size} members)
    set(content "// Generated by CMake: sources of ${target} compiled together.\n")
    foreach(src IN LISTS members)
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
      string(APPEND content "#include \"${rel}\"\n")
    endforeach()
    list(LENGTH batches n)
    set(batch ${CMAKE_CURRENT_BINARY_DIR}/${target}_batches/batch${n}.cpp)
    # Rewritten only when its list changes: an unchanged batch is not rebuilt.
    file(CONFIGURE OUTPUT ${batch} CONTENT "${content}" @ONLY)
    list(APPEND batches ${batch})
  endforeach()
  set_source_files_properties(${cpps} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
  # The batch files find the sources from the top of the tree. An included
  # source is no header: its classes may derive from types of its anonymous
  # namespace (test fixtures do) without the warning meant for headers.
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  set_source_files_properties(${batches} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  set(${out} ${batches} PARENT_SCOPE)
endfunction()

# One test executable per subsystem folder. Tests whose name ends in /MariaDB or
# /PostgreSQL need those servers and carry their label too. LONG: a regular
# expression naming the suite's tests of a minute or more, which ctest starts
# first (their COST) so that a run does not end on one of them alone.
function(qv_test_suite name)
  cmake_parse_arguments(QV "" "LONG" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.h)
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${name} ${srcs})
  target_link_libraries(test_${name} PRIVATE qv_testsupport ${QV_DEPS})
  target_precompile_headers(test_${name} REUSE_FROM qv_testsupport)
  qv_batches(test_${name} compiled ${QV_TEST_BATCH} ${srcs})
  target_sources(test_${name} PRIVATE ${compiled})
  qv_test_sources(test_${name} ${compiled})
  # The tests' own code is light: optimised for debugging it compiles in
  # half the time (the libraries it calls keep their optimisation).
  target_compile_options(test_${name} PRIVATE -Og)
  # One listing of the executable (each start costs a QApplication) gives
  # every test; the server ones get their second label from their name.
  gtest_discover_tests(test_${name}
    TEST_LIST test_${name}_all
    PROPERTIES LABELS "${name}" TIMEOUT 300
    DISCOVERY_TIMEOUT 60)
  # Two labels cannot go through gtest_discover_tests' PROPERTIES (the list is
  # split on the way): they are set once the tests are known.
  set(labels ${CMAKE_CURRENT_BINARY_DIR}/test_${name}_labels.cmake)
  file(WRITE ${labels}
    "foreach(t IN LISTS test_${name}_all)\n"
    "  if(t MATCHES \"/MariaDB$\")\n"
    "    set_tests_properties(\"\${t}\" PROPERTIES LABELS \"${name};mariadb\")\n"
    "  elseif(t MATCHES \"/PostgreSQL$\")\n"
    "    set_tests_properties(\"\${t}\" PROPERTIES LABELS \"${name};postgresql\")\n"
    "  endif()\n"
    "endforeach()\n")
  if(QV_LONG)
    file(APPEND ${labels}
      "foreach(t IN LISTS test_${name}_all)\n"
      "  if(t MATCHES \"${QV_LONG}\")\n"
      "    set_tests_properties(\"\${t}\" PROPERTIES COST 200)\n"
      "  endif()\n"
      "endforeach()\n")
  endif()
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels})
endfunction()
