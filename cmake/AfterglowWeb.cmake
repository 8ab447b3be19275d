# The web page's build, which scripts/web configures with Emscripten: the subsystems of src/ as they are,
# with the web page's platform backends of src/platform/ (the *_web.cpp files and the GL 1.1 layer over
# WebGL 2), over the libraries scripts/web built for WebAssembly; the page's program (src/program), the
# game's sound library built into it (plugin/sfx), the stills' frame plan of the renderer (tools/render) and
# the page's own files (web/). Neither the desktop programs nor the tools nor the tests are built here;
# the layer check covers what is.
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
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
# The demo's start-up hands freed heap back with malloc_trim, which Emscripten's allocator has and its
# headers do not declare.
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-include${CMAKE_SOURCE_DIR}/src/platform/malloc_trim_web.h>")

list(APPEND CMAKE_MODULE_PATH ${CMAKE_SOURCE_DIR}/cmake)
include(AfterglowInstallDirs)
include(AfterglowLayers)
# What the tests count as starting threads; the page runs no tests.
function(afterglow_starts_threads)
endfunction()
add_subdirectory(src)
add_subdirectory(plugin)
add_subdirectory(tools/render)
add_subdirectory(web)
afterglow_check_layers()
