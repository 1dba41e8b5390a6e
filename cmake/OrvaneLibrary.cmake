# One folder, one library: sources are the folder's .cpp/.h files (tests/ excluded),
# and every tests/*_test.cpp becomes one QtTest executable registered with CTest
# under the library's label.

# Under the sanitizers a test fails on any leak and on the first undefined behaviour; leaks
# inside system libraries are listed, each with its reason, in scripts/lsan.supp.
set(ORVANE_SANITIZER_ENV
    "ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:check_initialization_order=1"
    "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/scripts/lsan.supp:print_suppressions=0")

function(orvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers
                         "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${PROJECT_SOURCE_DIR}/cmake/task_nodiscard.h>"
                         -Wunused-result)
  if(ORVANE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

function(orvane_library name)
  # DEPS are what the library's headers need (passed on to its users); PRIVATE_DEPS only its
  # sources use.
  # MODULE: a library loaded at run time with QLibrary, never linked (see platform/sound_device).
  cmake_parse_arguments(ARG "SHARED;MODULE" "" "DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(ARG_SHARED)
    add_library(${name} SHARED ${srcs})
  elseif(ARG_MODULE)
    add_library(${name} MODULE ${srcs})
  else()
    add_library(${name} STATIC ${srcs})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  orvane_warnings(${name})
  orvane_tests(${name} ${name} ${ARG_TEST_DEPS})
endfunction()

# Adds the tests in ${CMAKE_CURRENT_SOURCE_DIR}/tests for `lib`, labelled `label`.
function(orvane_tests lib label)
  if(NOT BUILD_TESTING)
    return()
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  foreach(test_src ${tests})
    get_filename_component(test_name ${test_src} NAME_WE)
    set(exe ${label}_${test_name})
    add_executable(${exe} ${test_src})
    target_link_libraries(${exe} PRIVATE ${lib} orvane_testing Qt6::Test ${ARGN})
    orvane_warnings(${exe})
    # A test starts a page's operation and watches it end with spinUntil; a failure there fails
    # the test, so its dropped tasks are not the program's.
    target_compile_options(${exe} PRIVATE -Wno-unused-result)
    add_test(NAME ${label}.${test_name} COMMAND ${exe})
    set(env "QT_QPA_PLATFORM=offscreen;QTEST_FUNCTION_TIMEOUT=300000;QT_LOGGING_RULES=orvane.*.debug=false")
    if(ORVANE_SANITIZERS)
      list(APPEND env ${ORVANE_SANITIZER_ENV})
    endif()
    set_tests_properties(${label}.${test_name} PROPERTIES
      LABELS ${label}
      TIMEOUT 600
      ENVIRONMENT "${env}")
  endforeach()
endfunction()
