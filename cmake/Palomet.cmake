# Shared build rules. One target per folder: sources in <folder>/src (or the
# sources listed by the folder), public headers in <folder>/include, tests in
# <folder>/tests/*_test.cpp built into one test program per folder.

function(plmt_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # The class framework declares its virtual members through macros (no
    # `override`) and its controls hide the base class's Create overloads on
    # purpose, as the API they mirror does; g++ -Wall warns of neither.
    target_compile_options(${target} PRIVATE -Wno-inconsistent-missing-override -Wno-overloaded-virtual)
  endif()
  if(PLMT_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# The sanitizer presets hand their tests one environment setting (the
# suppression file of their sanitizer), so every ctest run uses it.
set(PLMT_TEST_ENVIRONMENT "" CACHE STRING "NAME=value given to every test")
# (ENVIRONMENT holds the tests' own setting; a second one goes through
# ENVIRONMENT_MODIFICATION, as test properties take one value each.)
set(PLMT_TEST_PROPERTIES "")
if(PLMT_TEST_ENVIRONMENT)
  string(FIND "${PLMT_TEST_ENVIRONMENT}" "=" split)
  string(SUBSTRING "${PLMT_TEST_ENVIRONMENT}" 0 ${split} variable)
  math(EXPR split "${split} + 1")
  string(SUBSTRING "${PLMT_TEST_ENVIRONMENT}" ${split} -1 value)
  set(PLMT_TEST_PROPERTIES ENVIRONMENT_MODIFICATION "${variable}=set:${value}")
endif()

# plmt_library(<target> <SHARED|STATIC|OBJECT> [OUTPUT_NAME name] [DEPS ...] [PRIVATE_DEPS ...] [SOURCES ...])
function(plmt_library target kind)
  cmake_parse_arguments(ARG "" "OUTPUT_NAME" "DEPS;PRIVATE_DEPS;SOURCES" ${ARGN})
  set(sources ${ARG_SOURCES})
  if(NOT sources)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/*.c)
  endif()
  if(NOT sources)
    # A folder whose first sources have not landed yet still makes its target.
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp "namespace { [[maybe_unused]] int placeholder; }\n")
    set(sources ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
  endif()
  add_library(${target} ${kind} ${sources})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  endif()
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  if(ARG_OUTPUT_NAME)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
  endif()
  plmt_warnings(${target})
endfunction()

# Each test program gets a runtime folder of its own (XDG_RUNTIME_DIR), so the
# endpoints of programs elsewhere on the machine never change what, or how fast,
# a test finds.
function(plmt_test_runtime_folder name out)
  set(folder ${CMAKE_BINARY_DIR}/test-runtime/${name})
  file(MAKE_DIRECTORY ${folder})
  file(CHMOD ${folder} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set(${out} ${folder} PARENT_SCOPE)
endfunction()

# plmt_tests(<name> [SERIAL] [DEPS ...]) builds <folder>/tests/*.cpp into <name> and registers each test with
# ctest. SERIAL tests run alone (they load the machine, or time what the machine does).
function(plmt_tests name)
  if(NOT PLMT_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "SERIAL" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE PLMT_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  plmt_warnings(${name})
  plmt_test_runtime_folder(${name} runtime)
  set(serial FALSE)
  if(ARG_SERIAL)
    set(serial TRUE)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300 ENVIRONMENT XDG_RUNTIME_DIR=${runtime} RUN_SERIAL ${serial}
                       ${PLMT_TEST_PROPERTIES})
endfunction()

# plmt_test_program(<name> SOURCES ... [DEPS ...] [PROGRAM <target> <MACRO>] [LOCK <name>])
# builds a test program outside the per-folder rule (the demos' tests). PROGRAM builds <target>
# first and hands its path to the test as the macro <MACRO>. LOCK names a ctest resource lock its
# tests hold (a port the program it starts uses).
function(plmt_test_program name)
  if(NOT PLMT_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "LOCK" "SOURCES;DEPS;PROGRAM" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  if(ARG_PROGRAM)
    list(GET ARG_PROGRAM 0 program)
    list(GET ARG_PROGRAM 1 macro)
    target_compile_definitions(${name} PRIVATE ${macro}="$<TARGET_FILE:${program}>")
    add_dependencies(${name} ${program})
  endif()
  plmt_warnings(${name})
  plmt_test_runtime_folder(${name} runtime)
  set(locks "")
  if(ARG_LOCK)
    set(locks RESOURCE_LOCK ${ARG_LOCK})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 ENVIRONMENT XDG_RUNTIME_DIR=${runtime}
    ${locks} ${PLMT_TEST_PROPERTIES})
endfunction()
