# The tests of a Windows cross build, run under wine from its build directory
# (`ctest` in build/win64 or build/win32): the unit tests, the Win32 host's
# among them, and every end-to-end group against this build's program, each
# build in a wine prefix of its own that the first test makes and whose
# server the last one ends.

# The system has GoogleTest for itself only: built here for the cross
# compiler from the sources it ships.
set(ZENTU_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for a cross build")
find_program(ZENTU_WINE wine)
find_program(ZENTU_WINESERVER wineserver)
find_package(Python3 COMPONENTS Interpreter)
if(NOT EXISTS ${ZENTU_GTEST_SOURCE}/CMakeLists.txt OR NOT ZENTU_WINE OR NOT ZENTU_WINESERVER
   OR NOT Python3_Interpreter_FOUND)
  message(STATUS "unit and end-to-end tests: not built (they need GoogleTest's sources, wine and Python 3)")
  return()
endif()

set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${ZENTU_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
add_executable(zentu_unit_tests ${ZENTU_TEST_SOURCES} ${CMAKE_SOURCE_DIR}/src/platform/fake/host.cpp)
zentu_flags(zentu_unit_tests)
if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # GCC bug 105651, as in the native build.
  target_compile_options(zentu_unit_tests PRIVATE -Wno-restrict)
endif()
target_link_libraries(zentu_unit_tests PRIVATE zentu_core GTest::gtest GTest::gtest_main)

get_target_property(zentu_exe_name zentu OUTPUT_NAME)
if(NOT zentu_exe_name)
  set(zentu_exe_name zentu)
endif()
# The Linux build whose bulletins the Windows build's must equal (test_same_output).
set(ZENTU_NATIVE_BUILD ${CMAKE_SOURCE_DIR}/build/native CACHE PATH
    "The Linux build that the Windows build's output is compared with")
set(ZENTU_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
# The sandboxes of the end-to-end tests: a directory only this account may
# write, not /tmp. Wine shows a mode 1777 directory as one that every
# principal may add to and delete from (there is no sticky bit on Windows),
# so that the trust rule would refuse every program and zentu.cfg below it.
set(ZENTU_E2E_TMP ${CMAKE_BINARY_DIR}/e2e-tmp)
file(MAKE_DIRECTORY ${ZENTU_E2E_TMP})
# Every wine program of this build, the prefix's making and the server's end
# among them, has the same TMPDIR: wine looks for the prefix's server below
# $TMPDIR, and with another one it starts a second server for the prefix
# beside the first (and wineserver -k ends the other one).
set(ZENTU_WINE_ENV "ZENTU_WINE=1;ZENTU_WINEPREFIX=${ZENTU_WINEPREFIX};TMPDIR=${ZENTU_E2E_TMP}")

add_test(NAME wine.prefix
  COMMAND ${Python3_EXECUTABLE} -B -c "import harness; harness.wine_env()"
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/e2e)
set_tests_properties(wine.prefix PROPERTIES
  ENVIRONMENT "${ZENTU_WINE_ENV}" FIXTURES_SETUP wine LABELS wine TIMEOUT 300)
add_test(NAME wine.server_end COMMAND ${ZENTU_WINESERVER} -k)
set_tests_properties(wine.server_end PROPERTIES
  ENVIRONMENT "WINEPREFIX=${ZENTU_WINEPREFIX};TMPDIR=${ZENTU_E2E_TMP}" FIXTURES_CLEANUP wine
  LABELS wine)

message(STATUS "unit tests: built, run under wine")
add_test(NAME unit.${zentu_exe_name}.exe COMMAND ${ZENTU_WINE} $<TARGET_FILE:zentu_unit_tests>)
set_tests_properties(unit.${zentu_exe_name}.exe PROPERTIES
  ENVIRONMENT "WINEPREFIX=${ZENTU_WINEPREFIX};TMPDIR=${ZENTU_E2E_TMP};WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml="
  FIXTURES_REQUIRED wine LABELS unit TIMEOUT 600)

message(STATUS "end-to-end tests: registered, run under wine")
file(GLOB ZENTU_E2E_CASES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/test_*.py)
foreach(case IN LISTS ZENTU_E2E_CASES)
  get_filename_component(case_name ${case} NAME_WE)
  set(test_name e2e.${zentu_exe_name}.exe.${case_name})
  add_test(NAME ${test_name}
    COMMAND ${Python3_EXECUTABLE} -B -m unittest -v ${case_name}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/e2e)
  set_tests_properties(${test_name} PROPERTIES
    ENVIRONMENT "${ZENTU_WINE_ENV};ZENTU_BIN=$<TARGET_FILE:zentu>;ZENTU_STANDIN=$<TARGET_FILE:standin_game>;ZENTU_DUD=$<TARGET_FILE:dud_game>;ZENTU_CONSOLE_EVENT=$<TARGET_FILE:console_event>;ZENTU_HOLD_FILE=$<TARGET_FILE:hold_file>;ZENTU_PASS_HANDLE=$<TARGET_FILE:pass_handle>;ZENTU_RUNNER_PROBE=$<TARGET_FILE:runner_probe>;ZENTU_SERIAL_RUNNER=$<TARGET_FILE:serial_runner>;ZENTU_NATIVE_BIN=${ZENTU_NATIVE_BUILD}/zentu;ZENTU_NATIVE_STANDIN=${ZENTU_NATIVE_BUILD}/standin_game"
    FIXTURES_REQUIRED wine LABELS e2e TIMEOUT 900)
endforeach()
