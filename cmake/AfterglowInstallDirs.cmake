# Where `cmake --install` puts things, relative to the prefix. The defaults are Debian's layout for games,
# so that under --prefix /usr the programs land in /usr/games and the pack in /usr/share/games/afterglow.
# An installed program finds what it needs from the folder of its own executable, through the relative
# paths computed here, so an install works under any prefix and no folder may be given as an absolute path.
include(GNUInstallDirs)

set(AFTERGLOW_INSTALL_GAMESDIR games CACHE STRING "Folder of afterglow and afterglow-game, under the prefix")
set(AFTERGLOW_INSTALL_TOOLSDIR ${CMAKE_INSTALL_BINDIR} CACHE STRING
    "Folder of afterglow-pack, afterglow-assets and afterglow-render, under the prefix")
set(AFTERGLOW_INSTALL_GAMEDIR lib/games/afterglow CACHE STRING
    "The game's own folder, its program beside the sound library, under the prefix")
set(AFTERGLOW_INSTALL_DATADIR share/games/afterglow CACHE STRING "Folder of the default data pack, under the prefix")

foreach(dir IN ITEMS GAMESDIR TOOLSDIR GAMEDIR DATADIR)
    if(IS_ABSOLUTE "${AFTERGLOW_INSTALL_${dir}}")
        message(FATAL_ERROR "AFTERGLOW_INSTALL_${dir} must be relative to the prefix, not "
                            "'${AFTERGLOW_INSTALL_${dir}}': the programs find each other relative to themselves")
    endif()
endforeach()

# afterglow_install_path(<out> FROM <dir> TO <path>): the path to <path> from the folder <dir>, both given
# relative to the prefix, as an installed program in <dir> reaches it.
function(afterglow_install_path out)
    cmake_parse_arguments(P "" "FROM;TO" "" ${ARGN})
    cmake_path(RELATIVE_PATH P_TO BASE_DIRECTORY "${P_FROM}" OUTPUT_VARIABLE relative)
    set(${out} "${relative}" PARENT_SCOPE)
endfunction()
