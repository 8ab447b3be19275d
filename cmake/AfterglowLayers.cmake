# The libraries of src/ and tools/ and the programs made of them, declared so that their layering is
# checked: each lists among its LIBS the libraries whose headers its files include and no library it does
# not use, a cycle among them stops the configuration, and only src/platform/ includes the headers of the
# machine's libraries (SDL, EGL, libmpg123, libjpeg-turbo, dlopen, the signal thread's, the browser's
# through Emscripten), in src/ and tools/ alike. The tools' own media libraries (the importers' readers and
# writers) are theirs to include.
#
# A header belongs to the library that names it in HEADERS; a library that names none owns every header of
# its folder that no other names. A header that several backends implement (the audio output, the window
# system) belongs to a library of headers alone, which its callers and its backends list alike. GL and GLU
# are not linked by the libraries: each program links the real ones (ag_drawing_system), each drawing test
# the recording stand-in from tests/support.

set_property(GLOBAL PROPERTY AFTERGLOW_LAYERS "")

# _afterglow_layer(<name> <libs> <sources> <headers>)
function(_afterglow_layer name libs sources headers)
    list(TRANSFORM sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ REGEX "^[^/]")
    # "*" too, which stands for the folder's own headers until the check tells them.
    list(TRANSFORM headers PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ REGEX "^[^/]")
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    set(scanned ${sources})
    if(NOT headers MATCHES "[*]$")
        list(APPEND scanned ${headers})
    endif()
    set_target_properties(${name} PROPERTIES AFTERGLOW_FOLDER ${folder} AFTERGLOW_LIBS "${libs}"
        AFTERGLOW_SCANNED "${scanned}" AFTERGLOW_HEADERS "${headers}")
    set_property(GLOBAL APPEND PROPERTY AFTERGLOW_LAYERS ${name})
endfunction()

# _afterglow_compiled(<name> <STATIC|OBJECT> <default headers> ...): a library of sources, as the two below.
function(_afterglow_compiled name type default_headers)
    cmake_parse_arguments(L "" "" "SOURCES;HEADERS;LIBS" ${ARGN})
    if(NOT L_HEADERS)
        set(L_HEADERS ${default_headers})
    endif()
    add_library(${name} ${type} ${L_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${L_LIBS} Threads::Threads)
    _afterglow_layer(${name} "${L_LIBS}" "${L_SOURCES}" "${L_HEADERS}")
endfunction()

# afterglow_library(<name> SOURCES ... [HEADERS ...] [LIBS ...]): a static library; without HEADERS it owns
# the headers of its folder that no other library or program names.
function(afterglow_library name)
    _afterglow_compiled(${name} STATIC "*" ${ARGN})
endfunction()

# afterglow_platform(<name> [STATIC] SOURCES ... [HEADERS ...] [LIBS ...]): one implementation of calls that
# another library declares, as an object library: its definitions are in every program that links it,
# wherever their callers stand on the link line, so the real program, the offline renderer and each test
# link the one they want. It owns the headers it names, none by default. STATIC makes it a static library
# instead, for one that comes through an interface library (ag_drawing_system), which object files do not.
function(afterglow_platform name)
    cmake_parse_arguments(L "STATIC" "" "" ${ARGN})
    if(L_STATIC)
        _afterglow_compiled(${name} STATIC "" ${L_UNPARSED_ARGUMENTS})
    else()
        _afterglow_compiled(${name} OBJECT "" ${ARGN})
    endif()
endfunction()

# afterglow_headers(<name> HEADERS ... [LIBS ...]): calls that several backends implement, declared alone.
function(afterglow_headers name)
    cmake_parse_arguments(L "" "" "HEADERS;LIBS" ${ARGN})
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${L_LIBS})
    _afterglow_layer(${name} "${L_LIBS}" "" "${L_HEADERS}")
endfunction()

# afterglow_program(<name> SOURCES ... [HEADERS ...] [LIBS ...]): an executable, checked like the
# libraries; the headers it names are its own.
function(afterglow_program name)
    cmake_parse_arguments(L "" "" "SOURCES;HEADERS;LIBS" ${ARGN})
    add_executable(${name} ${L_SOURCES})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PRIVATE ${L_LIBS})
    _afterglow_layer(${name} "${L_LIBS}" "${L_SOURCES}" "${L_HEADERS}")
endfunction()

# Called once everything is declared: stops on a cycle, and has every declared library and program built
# after the check of what they include, which runs again whenever one of their files changes.
function(afterglow_check_layers)
    get_property(layers GLOBAL PROPERTY AFTERGLOW_LAYERS)
    foreach(start IN LISTS layers)
        get_target_property(queue ${start} AFTERGLOW_LIBS)
        set(reached "")
        while(queue)
            list(POP_FRONT queue next)
            if(NOT next IN_LIST layers OR next IN_LIST reached)
                continue()
            endif()
            if(next STREQUAL start)
                list(JOIN reached ", " through)
                message(FATAL_ERROR "${start} depends on itself, among the libraries it reaches (${through}): the "
                    "layers must call downwards only")
            endif()
            list(APPEND reached ${next})
            get_target_property(more ${next} AFTERGLOW_LIBS)
            list(APPEND queue ${more})
        endwhile()
    endforeach()

    set(description "")
    set(all_scanned "")
    foreach(layer IN LISTS layers)
        foreach(property FOLDER LIBS SCANNED HEADERS)
            get_target_property(value ${layer} AFTERGLOW_${property})
            if(NOT value)
                set(value "")
            endif()
            list(JOIN value "," ${property})
        endforeach()
        get_target_property(type ${layer} TYPE)
        string(APPEND description "${layer}|${FOLDER}|${LIBS}|${SCANNED}|${HEADERS}|${type}\n")
        get_target_property(scanned ${layer} AFTERGLOW_SCANNED)
        get_target_property(headers ${layer} AFTERGLOW_HEADERS)
        if(headers MATCHES "^(.*)/[*]$")
            file(GLOB headers ${CMAKE_MATCH_1}/*.h)
        endif()
        list(APPEND all_scanned ${scanned} ${headers})
    endforeach()
    list(REMOVE_DUPLICATES all_scanned)
    set(description_file ${CMAKE_BINARY_DIR}/layers.txt)
    file(WRITE ${description_file} "${description}")
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/layers.checked
        COMMAND ${CMAKE_COMMAND} -DDESCRIPTION=${description_file} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
            -P ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake
        COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/layers.checked
        DEPENDS ${all_scanned} ${description_file} ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake
        COMMENT "Checking that each library and program lists exactly the libraries it includes")
    add_custom_target(ag_layer_check DEPENDS ${CMAKE_BINARY_DIR}/layers.checked)
    foreach(layer IN LISTS layers)
        get_target_property(type ${layer} TYPE)
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            add_dependencies(${layer} ag_layer_check)
        endif()
    endforeach()
endfunction()
