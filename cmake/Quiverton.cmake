# One static library per subsystem folder: every .cpp below it (not in a nested
# subsystem folder listed separately) goes in.
function(qv_subsystem name)
  cmake_parse_arguments(QV "" "DIR" "DEPS;EXCLUDE_DIRS" ${ARGN})
  if(NOT QV_DIR)
    set(QV_DIR ${CMAKE_CURRENT_SOURCE_DIR}/${name})
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${QV_DIR}/*.cpp ${QV_DIR}/*.h)
  foreach(ex IN LISTS QV_EXCLUDE_DIRS)
    list(FILTER srcs EXCLUDE REGEX "^${QV_DIR}/${ex}/")
  endforeach()
  add_library(qv_${name} STATIC ${srcs})
  target_include_directories(qv_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(qv_${name} PUBLIC ${QV_DEPS})
  target_precompile_headers(qv_${name} PRIVATE ${CMAKE_SOURCE_DIR}/src/pch.h)
endfunction()

# One test executable per subsystem folder. Tests whose name ends in /MariaDB or
# /PostgreSQL need those servers and carry their label too.
function(qv_test_suite name)
  cmake_parse_arguments(QV "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.h)
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${name} ${srcs})
  target_link_libraries(test_${name} PRIVATE qv_testsupport ${QV_DEPS})
  target_precompile_headers(test_${name} REUSE_FROM qv_testsupport)
  gtest_discover_tests(test_${name}
    TEST_FILTER "-*/MariaDB:*/PostgreSQL"
    PROPERTIES LABELS "${name}" TIMEOUT 300
    DISCOVERY_TIMEOUT 60)
  gtest_discover_tests(test_${name}
    TEST_FILTER "*/MariaDB"
    TEST_LIST test_${name}_mariadb
    PROPERTIES TIMEOUT 300
    DISCOVERY_TIMEOUT 60)
  gtest_discover_tests(test_${name}
    TEST_FILTER "*/PostgreSQL"
    TEST_LIST test_${name}_postgresql
    PROPERTIES TIMEOUT 300
    DISCOVERY_TIMEOUT 60)
  # Two labels cannot go through gtest_discover_tests' PROPERTIES (the list is
  # split on the way): they are set once the tests are known.
  set(labels ${CMAKE_CURRENT_BINARY_DIR}/test_${name}_labels.cmake)
  file(WRITE ${labels}
    "foreach(t IN LISTS test_${name}_mariadb)\n"
    "  set_tests_properties(\"\${t}\" PROPERTIES LABELS \"${name};mariadb\")\n"
    "endforeach()\n"
    "foreach(t IN LISTS test_${name}_postgresql)\n"
    "  set_tests_properties(\"\${t}\" PROPERTIES LABELS \"${name};postgresql\")\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels})
endfunction()
