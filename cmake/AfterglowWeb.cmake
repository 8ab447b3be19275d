# The web page's build, which scripts/web configures with Emscripten: the subsystems of src/ as they are,
# over the libraries scripts/web built for WebAssembly, and the page's own platform (src/platform/web, the
# GL 1.1 layer over WebGL 2). Neither the desktop programs nor the tools nor the tests are built here.
set(AFTERGLOW_WEB_SDL2 "" CACHE PATH "Prefix of SDL2 built for WebAssembly")
set(AFTERGLOW_WEB_MPG123 "" CACHE PATH "Prefix of libmpg123 built for WebAssembly")
set(AFTERGLOW_WEB_JPEG "" CACHE PATH "Prefix of libjpeg-turbo built for WebAssembly")
set(AFTERGLOW_WEB_SDL2_MIXER "" CACHE PATH "Prefix of SDL2_mixer built for WebAssembly")
set(AFTERGLOW_WEB_PACK "" CACHE FILEPATH "The default data pack the page plays")
set(AFTERGLOW_WEB_PAGE ${CMAKE_BINARY_DIR}/page CACHE PATH "Folder the page is written to")
foreach(prefix IN ITEMS SDL2 MPG123 JPEG SDL2_MIXER)
    if(NOT EXISTS "${AFTERGLOW_WEB_${prefix}}/lib")
        message(FATAL_ERROR "AFTERGLOW_WEB_${prefix} must name the prefix that scripts/web built it into")
    endif()
endforeach()

# The libraries live outside Emscripten's system root.
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)

add_library(SDL2::SDL2 INTERFACE IMPORTED)
set_target_properties(SDL2::SDL2 PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${AFTERGLOW_WEB_SDL2}/include;${AFTERGLOW_WEB_SDL2}/include/SDL2"
    INTERFACE_LINK_LIBRARIES "${AFTERGLOW_WEB_SDL2}/lib/libSDL2.a")
add_library(SDL2_mixer INTERFACE IMPORTED)
set_target_properties(SDL2_mixer PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${AFTERGLOW_WEB_SDL2_MIXER}/include/SDL2"
    INTERFACE_LINK_LIBRARIES "${AFTERGLOW_WEB_SDL2_MIXER}/lib/libSDL2_mixer.a")
set(JPEG_INCLUDE_DIR ${AFTERGLOW_WEB_JPEG}/include CACHE PATH "" FORCE)
set(JPEG_LIBRARY ${AFTERGLOW_WEB_JPEG}/lib/libjpeg.a CACHE FILEPATH "" FORCE)
set(ENV{PKG_CONFIG_LIBDIR} ${AFTERGLOW_WEB_MPG123}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
# pkg-config's answer is cached; asked again at every configure, it follows a library built anew elsewhere
# (a newer version, another recipe).
unset(__pkg_config_checked_MPG123 CACHE)
unset(pkgcfg_lib_MPG123_mpg123 CACHE)
# The page's GL is the layer; nothing links a GL library.
foreach(gl IN ITEMS OpenGL::GL OpenGL::GLU OpenGL::EGL)
    add_library(${gl} INTERFACE IMPORTED)
endforeach()
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

list(APPEND CMAKE_MODULE_PATH ${CMAKE_SOURCE_DIR}/cmake)
include(AfterglowInstallDirs)
# What the tests count as starting threads; the page runs no tests.
function(afterglow_starts_threads)
endfunction()
add_subdirectory(src EXCLUDE_FROM_ALL)
add_subdirectory(src/platform/gl_webgl2 EXCLUDE_FROM_ALL)
target_compile_options(ag_demo PRIVATE -include ${CMAKE_SOURCE_DIR}/src/platform/web/malloc_trim.h)

# The game's sound library is built in, found by the probe through sound_library_web.cpp.
add_executable(afterglow-web src/platform/web/web_main.cpp src/platform/web/web_platform.cpp
    src/platform/web/gles_webgl2.cpp src/platform/web/sound_library_web.cpp tools/render/frame_plan.cpp
    plugin/sfx/sfx.cpp plugin/sfx/midi_check.cpp plugin/sfx/wav_check.cpp)
target_include_directories(afterglow-web PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tools/render)
target_link_libraries(afterglow-web PRIVATE ag_audio_sdl ag_game_probe ${AFTERGLOW_SYSTEM_LIBS} ag_mp3
    ag_gl11_layer SDL2_mixer SDL2::SDL2)
set_target_properties(afterglow-web PROPERTIES OUTPUT_NAME afterglow SUFFIX .js
    RUNTIME_OUTPUT_DIRECTORY ${AFTERGLOW_WEB_PAGE})
# SDL's audio needs these of Emscripten's JavaScript library, named in a file since the build's command
# lines do not carry a "$" through.
file(WRITE ${CMAKE_BINARY_DIR}/library_functions.json "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
# One module the page makes anew for every start (createAfterglow), run when the page has put the pack in
# its file system; WebGL 2 only; the memory grows with the pack.
target_link_options(afterglow-web PRIVATE -sMODULARIZE=1 -sEXPORT_NAME=createAfterglow -sINVOKE_RUN=0
    -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    -sFORCE_FILESYSTEM=1 -sEXPORTED_RUNTIME_METHODS=[FS,callMain]
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/library_functions.json)

# The page's own files and the default pack beside the program.
set(page_sources index.html page.js page.css)
set(page_files "")
foreach(file IN LISTS page_sources)
    add_custom_command(OUTPUT ${AFTERGLOW_WEB_PAGE}/${file}
        COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/${file} ${AFTERGLOW_WEB_PAGE}/${file}
        DEPENDS ${CMAKE_SOURCE_DIR}/web/${file})
    list(APPEND page_files ${AFTERGLOW_WEB_PAGE}/${file})
endforeach()
add_custom_command(OUTPUT ${AFTERGLOW_WEB_PAGE}/data
    COMMAND ${CMAKE_COMMAND} -E copy ${AFTERGLOW_WEB_PACK} ${AFTERGLOW_WEB_PAGE}/data
    DEPENDS ${AFTERGLOW_WEB_PACK})
add_custom_target(web_page ALL DEPENDS ${page_files} ${AFTERGLOW_WEB_PAGE}/data)
