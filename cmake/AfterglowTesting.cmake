# Test helpers. Every test carries two labels: its subsystem (shell, clock, assets, archive, render, demo,
# game, tools) and its kind (unit, program, fuzz, soak), so `ctest -L archive` or `ctest -L unit` runs a part.
enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)

set(AFTERGLOW_SUBSYSTEMS shell clock assets archive render demo game tools)
set(AFTERGLOW_KINDS unit program fuzz soak)

# ThreadSanitizer cannot see the synchronisation inside the uninstrumented libgomp that FluidSynth loads
# soundfonts with; its reports from there are suppressed, everything else is reported.
set(AFTERGLOW_TEST_ENVIRONMENT "")
if(AFTERGLOW_SANITIZER STREQUAL "thread")
    list(APPEND AFTERGLOW_TEST_ENVIRONMENT
        "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/tsan.supp")
endif()

function(_afterglow_check_labels subsystem kind)
    if(NOT subsystem IN_LIST AFTERGLOW_SUBSYSTEMS)
        message(FATAL_ERROR "unknown test subsystem '${subsystem}'")
    endif()
    if(NOT kind IN_LIST AFTERGLOW_KINDS)
        message(FATAL_ERROR "unknown test kind '${kind}'")
    endif()
endfunction()

# afterglow_gtest(<target> SUBSYSTEM <s> SOURCES ... [LIBS ...])
# A GoogleTest program whose cases each become a CTest test labelled "<s>;unit".
function(afterglow_gtest target)
    cmake_parse_arguments(T "" "SUBSYSTEM;KIND" "SOURCES;LIBS" ${ARGN})
    if(NOT T_KIND)
        set(T_KIND unit)
    endif()
    _afterglow_check_labels(${T_SUBSYSTEM} ${T_KIND})
    add_executable(${target} ${T_SOURCES})
    target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    gtest_discover_tests(${target}
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
        DISCOVERY_TIMEOUT 60)
    # gtest_discover_tests flattens list-valued PROPERTIES (the two labels would become a label and a stray
    # property name), so the properties are set by a script that ctest runs after reading the case list.
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_properties.cmake)
    file(WRITE ${script}
        "foreach(test IN LISTS ${target}_TESTS)\n"
        "    set_tests_properties(\"\${test}\" PROPERTIES LABELS \"${T_SUBSYSTEM};${T_KIND}\" TIMEOUT 300\n"
        "        ENVIRONMENT \"${AFTERGLOW_TEST_ENVIRONMENT}\")\n"
        "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# afterglow_program_test(<name> SUBSYSTEM <s> [KIND program|fuzz|soak] [TIMEOUT n] COMMAND ...)
# A test that runs real binaries or scripts.
function(afterglow_program_test name)
    cmake_parse_arguments(T "" "SUBSYSTEM;KIND;TIMEOUT" "COMMAND" ${ARGN})
    if(NOT T_KIND)
        set(T_KIND program)
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    _afterglow_check_labels(${T_SUBSYSTEM} ${T_KIND})
    add_test(NAME ${name} COMMAND ${T_COMMAND} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set(environment AFTERGLOW_BUILD=${CMAKE_BINARY_DIR} AFTERGLOW_SOURCE=${CMAKE_SOURCE_DIR} SDL_AUDIODRIVER=dummy
        ${AFTERGLOW_TEST_ENVIRONMENT})
    set_tests_properties(${name} PROPERTIES LABELS "${T_SUBSYSTEM};${T_KIND}" TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "${environment}")
endfunction()

# afterglow_python_tests(<script> SUBSYSTEM <s> [KIND k] [TIMEOUT n])
# Every `def test_...` of a Python test script becomes a CTest test named <script>.<case>.
function(afterglow_python_tests script)
    cmake_parse_arguments(T "" "SUBSYSTEM;KIND;TIMEOUT" "" ${ARGN})
    get_filename_component(stem ${script} NAME_WE)
    file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/${script} lines REGEX "^def test_[A-Za-z0-9_]*\\(")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^def (test_[A-Za-z0-9_]*)\\(.*" "\\1" case "${line}")
        afterglow_program_test(${stem}.${case} SUBSYSTEM ${T_SUBSYSTEM} KIND ${T_KIND} TIMEOUT ${T_TIMEOUT}
            COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/${script} ${case})
    endforeach()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script})
endfunction()
