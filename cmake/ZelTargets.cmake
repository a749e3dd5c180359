# One function per kind of target: each sets C++20, the warnings and, for tests,
# the CTest registration, so a folder's CMakeLists stays a few lines.

function(_zel_common target)
  target_compile_features(${target} PRIVATE cxx_std_20)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  if(ZEL_ASAN)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  elseif(ZEL_TSAN)
    target_compile_options(${target} PRIVATE -fsanitize=thread)
    target_link_options(${target} PRIVATE -fsanitize=thread)
  endif()
endfunction()

# zel_library(NAME SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# The library's headers are included as "<folder>/<Header>.h" from the top of the tree.
function(zel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  _zel_common(${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# zel_test(NAME SOURCES ... [DEPS ...] [LABELS ...])
# A GoogleTest program whose cases CTest lists one by one.
function(zel_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  _zel_common(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main Threads::Threads)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    PROPERTIES LABELS "${ARG_LABELS}" ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()

# zel_program(NAME SOURCES ... [DEPS ...])
function(zel_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  _zel_common(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} Threads::Threads)
endfunction()

# zel_qt_test(NAME SOURCES ... [DEPS ...] [LABELS ...])
# A QtTest program (its source ends in QTEST_MAIN, which makes the
# QApplication); CTest runs it whole, offscreen. Windows it grabs go to
# ZEL_TEST_OUTPUT_DIR, a folder of its own under the build's test-output/.
function(zel_qt_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  _zel_common(${name})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} Qt6::Test Qt6::Widgets Threads::Threads)
  set(out ${CMAKE_BINARY_DIR}/test-output/${name})
  target_compile_definitions(${name} PRIVATE ZEL_TEST_OUTPUT_DIR="${out}/")
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS};gui"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ZEL_TEST_OUTPUT_DIR=${out}/")
endfunction()

include(GoogleTest)

# zel_folder(NAME [PUBLIC_DEPS ...] [PRIVATE_DEPS ...] [TEST_DEPS ...] [LABELS ...])
# One library of every *.cpp in the calling folder, one GoogleTest program
# NAME_tests of every *.cpp in its tests/ folder, and one QtTest program
# NAME_<File> of each tests/*QtTest.cpp. Tests find their data files under
# ZEL_TEST_DATA_DIR (the tests/ folder, with a trailing "/").
function(zel_folder name)
  cmake_parse_arguments(ARG "" "" "PUBLIC_DEPS;PRIVATE_DEPS;TEST_DEPS;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    zel_library(${name} SOURCES ${sources}
      PUBLIC_DEPS ${ARG_PUBLIC_DEPS} PRIVATE_DEPS ${ARG_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_DEPS})
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  set(qt_tests ${tests})
  list(FILTER qt_tests INCLUDE REGEX "QtTest\\.cpp$")
  list(FILTER tests EXCLUDE REGEX "QtTest\\.cpp$")
  foreach(source IN LISTS qt_tests)
    get_filename_component(base ${source} NAME_WE)
    zel_qt_test(${name}_${base} SOURCES ${source}
      DEPS ${name} zel_testing $<TARGET_NAME_IF_EXISTS:zel_testing_qt> ${ARG_TEST_DEPS}
      LABELS ${ARG_LABELS})
    target_compile_definitions(${name}_${base} PRIVATE
      ZEL_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/")
  endforeach()
  if(tests)
    zel_test(${name}_tests SOURCES ${tests}
      DEPS ${name} zel_testing ${ARG_TEST_DEPS} LABELS ${ARG_LABELS})
    target_compile_definitions(${name}_tests PRIVATE
      ZEL_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/")
  endif()
endfunction()
