# Test helpers. Every test carries two labels: its subsystem (shell, clock, assets, archive, render, demo,
# game, tools, web) and its kind (unit, program, fuzz, soak, browser: the web page in headless Chromium, which
# scripts/test runs in a stage of its own), so `ctest -L archive` or `ctest -L unit` runs a part.
# Two more labels decide which sanitizer builds run a test again:
#   threads    a unit test that runs more than one thread at once, found by itself for a test program whose
#              own sources start a thread or that links a library declared with afterglow_starts_threads;
#              a whole-program test marked @xvfb.sanitizers("thread") in its script;
#   sanitized  a whole-program test that reaches code no unit test does, marked @xvfb.sanitizers("address").
# The normal build runs every test. The AddressSanitizer build (which is also the fuzz build) registers the
# unit and fuzz tests and the sanitized program tests; the ThreadSanitizer build the unit and program tests
# labelled threads. A sanitizer build only builds the test programs it registers.
enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)

set(AFTERGLOW_SUBSYSTEMS shell clock assets archive render demo game tools web)
set(AFTERGLOW_KINDS unit program fuzz soak browser)
set(AFTERGLOW_EXTRA_LABELS threads sanitized)
option(AFTERGLOW_ALL_TESTS "Register (and build) every test in a sanitizer build too" OFF)

# Time limits are set for the normal build on a machine with cores to spare. A sanitizer build runs several
# times slower, and on few cores the tests that ctest runs side by side wait for each other. A limit only
# stops a hang, so it errs on the long side. Tests get the factor as AFTERGLOW_TIMEOUT_SCALE for the waits of
# their own.
set(AFTERGLOW_TIMEOUT_SCALE "" CACHE STRING "Factor for every test's time limit (empty: from the build and the cores)")
if(AFTERGLOW_TIMEOUT_SCALE)
    set(timeout_scale ${AFTERGLOW_TIMEOUT_SCALE})
else()
    execute_process(COMMAND nproc OUTPUT_VARIABLE cores OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
        RESULT_VARIABLE failed)
    if(failed OR NOT cores MATCHES "^[0-9]+$")
        cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
    endif()
    set(timeout_scale 1)
    if(AFTERGLOW_SANITIZER STREQUAL "address")
        set(timeout_scale 3)
    elseif(AFTERGLOW_SANITIZER STREQUAL "thread")
        set(timeout_scale 6)
    endif()
    if(cores LESS 4)
        math(EXPR timeout_scale "${timeout_scale} * 2")
    endif()
endif()

set(AFTERGLOW_TEST_ENVIRONMENT AFTERGLOW_TIMEOUT_SCALE=${timeout_scale})
# Leak checking stays off in the tests: the program keeps its assets until it exits by design, and
# LeakSanitizer's thread tracer can crash at exit beside Mesa's rasteriser threads. The fuzz targets free
# what they load, and check for leaks.
if(AFTERGLOW_SANITIZER STREQUAL "address")
    list(APPEND AFTERGLOW_TEST_ENVIRONMENT ASAN_OPTIONS=detect_leaks=0)
endif()
# ThreadSanitizer cannot see the synchronisation inside the uninstrumented libgomp that FluidSynth loads
# soundfonts with; its reports from there are suppressed, everything else is reported.
if(AFTERGLOW_SANITIZER STREQUAL "thread")
    list(APPEND AFTERGLOW_TEST_ENVIRONMENT
        "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/tsan.supp")
endif()

# afterglow_starts_threads(<library>...): the library starts threads of its own when used (the clock, SDL's
# audio device calling back, the signal thread), so every test program that links it runs more than one
# thread. A library that merely links such a library is not counted: linking starts nothing.
function(afterglow_starts_threads)
    set_property(GLOBAL APPEND PROPERTY AFTERGLOW_THREADED_LIBS ${ARGN})
endfunction()

function(_afterglow_check_labels subsystem kind)
    if(NOT subsystem IN_LIST AFTERGLOW_SUBSYSTEMS)
        message(FATAL_ERROR "unknown test subsystem '${subsystem}'")
    endif()
    if(NOT kind IN_LIST AFTERGLOW_KINDS)
        message(FATAL_ERROR "unknown test kind '${kind}'")
    endif()
    foreach(label IN LISTS ARGN)
        if(NOT label IN_LIST AFTERGLOW_EXTRA_LABELS)
            message(FATAL_ERROR "unknown test label '${label}'")
        endif()
    endforeach()
endfunction()

# _afterglow_runs_threads(<result> SOURCES ... LIBS ...): whether a test program links a library that starts
# threads or starts one in its own sources.
function(_afterglow_runs_threads result)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    get_property(threaded GLOBAL PROPERTY AFTERGLOW_THREADED_LIBS)
    set(${result} FALSE PARENT_SCOPE)
    foreach(library IN LISTS T_LIBS)
        if(library IN_LIST threaded)
            set(${result} TRUE PARENT_SCOPE)
            return()
        endif()
    endforeach()
    foreach(source IN LISTS T_SOURCES)
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        file(STRINGS ${path} starts REGEX "std::(thread|jthread|async)|pthread_create|SDL_CreateThread")
        if(starts)
            set(${result} TRUE PARENT_SCOPE)
            return()
        endif()
    endforeach()
endfunction()

# _afterglow_registered(<result> <labels>): whether this build runs a test with those labels.
function(_afterglow_registered result labels)
    set(${result} TRUE PARENT_SCOPE)
    if(NOT AFTERGLOW_SANITIZER OR AFTERGLOW_ALL_TESTS)
        return()
    endif()
    if(AFTERGLOW_SANITIZER STREQUAL "thread")
        if(NOT "threads" IN_LIST labels OR NOT ("unit" IN_LIST labels OR "program" IN_LIST labels))
            set(${result} FALSE PARENT_SCOPE)
        endif()
    elseif(NOT ("unit" IN_LIST labels OR "fuzz" IN_LIST labels OR "sanitized" IN_LIST labels))
        set(${result} FALSE PARENT_SCOPE)
    endif()
endfunction()

# afterglow_test_program(<target> <registered> <source>...): a test's program. One this build does not run
# is still defined, for the calls that refer to it, but left out of the build.
function(afterglow_test_program target registered)
    if(registered)
        add_executable(${target} ${ARGN})
    else()
        add_executable(${target} EXCLUDE_FROM_ALL ${ARGN})
    endif()
endfunction()

# afterglow_gtest(<target> SUBSYSTEM <s> SOURCES ... [LIBS ...] [THREADS])
# A GoogleTest program whose cases each become a CTest test labelled "<s>;unit" (and "threads" where the
# program runs more than one thread; THREADS says so where that cannot be seen from the sources or LIBS).
function(afterglow_gtest target)
    cmake_parse_arguments(T "THREADS" "SUBSYSTEM;KIND" "SOURCES;LIBS" ${ARGN})
    if(NOT T_KIND)
        set(T_KIND unit)
    endif()
    _afterglow_check_labels(${T_SUBSYSTEM} ${T_KIND})
    set(labels ${T_SUBSYSTEM} ${T_KIND})
    _afterglow_runs_threads(threads SOURCES ${T_SOURCES} LIBS ${T_LIBS})
    if(T_THREADS OR threads)
        list(APPEND labels threads)
    endif()
    _afterglow_registered(registered "${labels}")
    afterglow_test_program(${target} ${registered} ${T_SOURCES})
    target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    if(NOT registered)
        return()
    endif()
    gtest_discover_tests(${target}
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
        DISCOVERY_TIMEOUT 60)
    # gtest_discover_tests flattens list-valued PROPERTIES (the two labels would become a label and a stray
    # property name), so the properties are set by a script that ctest runs after reading the case list.
    math(EXPR timeout "300 * ${timeout_scale}")
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_properties.cmake)
    file(WRITE ${script}
        "foreach(test IN LISTS ${target}_TESTS)\n"
        "    set_tests_properties(\"\${test}\" PROPERTIES LABELS \"${labels}\" TIMEOUT ${timeout}\n"
        "        ENVIRONMENT \"${AFTERGLOW_TEST_ENVIRONMENT}\")\n"
        "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# afterglow_program_test(<name> SUBSYSTEM <s> [KIND program|unit|fuzz|soak] [TIMEOUT n] [LABELS ...]
#                        [ENVIRONMENT var=value...] COMMAND ...)
# A test that runs real binaries or scripts; LABELS adds threads or sanitized.
function(afterglow_program_test name)
    cmake_parse_arguments(T "" "SUBSYSTEM;KIND;TIMEOUT" "LABELS;ENVIRONMENT;COMMAND" ${ARGN})
    if(NOT T_KIND)
        set(T_KIND program)
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    _afterglow_check_labels(${T_SUBSYSTEM} ${T_KIND} ${T_LABELS})
    set(labels ${T_SUBSYSTEM} ${T_KIND} ${T_LABELS})
    _afterglow_registered(registered "${labels}")
    if(NOT registered)
        return()
    endif()
    math(EXPR timeout "${T_TIMEOUT} * ${timeout_scale}")
    add_test(NAME ${name} COMMAND ${T_COMMAND} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set(environment AFTERGLOW_BUILD=${CMAKE_BINARY_DIR} AFTERGLOW_SOURCE=${CMAKE_SOURCE_DIR} SDL_AUDIODRIVER=dummy
        ${AFTERGLOW_TEST_ENVIRONMENT} ${T_ENVIRONMENT})
    set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT ${timeout} ENVIRONMENT "${environment}")
endfunction()

# afterglow_python_tests(<script> SUBSYSTEM <s> [KIND k] [TIMEOUT n])
# Every `def test_...` of a Python test script becomes a CTest test named <script>.<case>; a case marked
# @xvfb.sanitizers("address") is labelled sanitized, one marked with "thread" labelled threads.
function(afterglow_python_tests script)
    cmake_parse_arguments(T "" "SUBSYSTEM;KIND;TIMEOUT" "" ${ARGN})
    get_filename_component(stem ${script} NAME_WE)
    set(path ${CMAKE_CURRENT_SOURCE_DIR}/${script})
    file(STRINGS ${path} runner REGEX "run_tests\\(")
    if(NOT runner)
        message(FATAL_ERROR "${script} never runs its cases: it has no xvfb.run_tests call")
    endif()
    file(STRINGS ${path} lines REGEX "^(@xvfb\\.sanitizers\\(|def test_[A-Za-z0-9_]*\\()")
    set(marks "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^@xvfb\\.sanitizers\\(")
            if(line MATCHES "\"address\"")
                list(APPEND marks sanitized)
            endif()
            if(line MATCHES "\"thread\"")
                list(APPEND marks threads)
            endif()
            continue()
        endif()
        string(REGEX REPLACE "^def (test_[A-Za-z0-9_]*)\\(.*" "\\1" case "${line}")
        afterglow_program_test(${stem}.${case} SUBSYSTEM ${T_SUBSYSTEM} KIND ${T_KIND} TIMEOUT ${T_TIMEOUT}
            LABELS ${marks} COMMAND python3 ${path} ${case})
        set(marks "")
    endforeach()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script})
endfunction()
