# Everything a Windows build needs beyond the shared sources: the plug-in's exports, the GCC
# runtime as each module needs it, runtime DLLs beside the programs, and the package folder.
# Included by the root CMakeLists.txt after every target exists.
#
# Built with MinGW-w64 (cmake/mingw-w64-i686.cmake, cmake/mingw-w64-x86_64.cmake). Each build
# makes one module, for the hosts GLYPHREEL_WINDOWS_HOSTS names (see the root CMakeLists.txt):
#   MSVC, 32-bit  the stdcall C entry; official AviSynth+ x86, classic 2.6/2.5 through LoadCPlugin
#   MSVC, 64-bit  the C entry; AviSynth+ x64
#   GCC, 32-bit   the 2.5 entry; hosts built with GCC/MinGW, as ours is
if(NOT MINGW)
  message(FATAL_ERROR "Glyphreel: the Windows build is set up for MinGW-w64 only (a glyphreel.dll "
                      "built otherwise would export no entry): configure with "
                      "cmake/mingw-w64-i686.cmake or cmake/mingw-w64-x86_64.cmake")
endif()

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(glyphreel_arch x64)
else()
  set(glyphreel_arch x86)
endif()

# The GCC runtime. On the 2.5 face exceptions cross between host and plug-in: the host's
# ThrowError raises through the plug-in's frames and the plug-in catches the host's errors.
# MinGW's DWARF unwinder keeps one table of every module's frames per copy of libgcc, so a
# statically linked libgcc in either module makes the other's frames invisible and the process
# terminates; both share libgcc_s_dw2-1.dll (the C++ runtime may stay static in each: type
# matching compares type names, and each exception is freed by the runtime that made it). The
# posix thread model's libgcc_s_dw2-1.dll imports libwinpthread-1.dll; both are shipped.
# On the C face no exception crosses a module, and a classic host loads a C plug-in with a plain
# LoadLibrary from wherever it lies: everything is linked in, and the module imports nothing but
# system DLLs. Its frames are then kept with its own unwinder even where a GCC runtime DLL is
# already in the process (src/plugin/c_face/own_frame_tables.h).
set(GLYPHREEL_RUNTIME_DLLS)
if(GLYPHREEL_WINDOWS_HOSTS STREQUAL "GCC")
  set(GLYPHREEL_RUNTIME_OPTIONS -shared-libgcc -static-libstdc++)
  foreach(dll libgcc_s_dw2-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
      message(FATAL_ERROR "Glyphreel: ${CMAKE_CXX_COMPILER} has no ${dll}; the Windows build needs "
                          "the DWARF-unwinding (dw2) posix-thread MinGW-w64 compiler")
    endif()
    get_filename_component(path "${path}" REALPATH)
    list(APPEND GLYPHREEL_RUNTIME_DLLS ${path})
  endforeach()
else()
  set(GLYPHREEL_RUNTIME_OPTIONS -static)
endif()

# zlib is linked into the plug-in; an import library here would make it need zlib1.dll.
get_target_property(glyphreel_zlib ZLIB::ZLIB IMPORTED_LOCATION)
if(NOT glyphreel_zlib)
  get_target_property(glyphreel_zlib ZLIB::ZLIB IMPORTED_LOCATION_RELEASE)
endif()
if(glyphreel_zlib MATCHES "\\.dll\\.a$")
  message(FATAL_ERROR "Glyphreel: zlib must be the static libz.a for Windows, found ${glyphreel_zlib}")
endif()

# Programs and the plug-in land in one folder with the runtime DLLs, so Wine and Windows find them.
set(GLYPHREEL_WIN32_BIN ${CMAKE_BINARY_DIR}/bin)
if(GLYPHREEL_RUNTIME_DLLS)
  set(runtime_copies)
  foreach(dll IN LISTS GLYPHREEL_RUNTIME_DLLS)
    get_filename_component(name ${dll} NAME)
    list(APPEND runtime_copies ${GLYPHREEL_WIN32_BIN}/${name})
  endforeach()
  add_custom_command(
    OUTPUT ${runtime_copies}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${GLYPHREEL_WIN32_BIN}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${GLYPHREEL_RUNTIME_DLLS} ${GLYPHREEL_WIN32_BIN}
    DEPENDS ${GLYPHREEL_RUNTIME_DLLS}
    COMMENT "Copying the GCC runtime DLLs beside the Windows programs")
  add_custom_target(glyphreel_win32_runtime DEPENDS ${runtime_copies})
else()
  add_custom_target(glyphreel_win32_runtime)
endif()

function(glyphreel_collect_targets dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    glyphreel_collect_targets(${sub} sub_found)
    list(APPEND found ${sub_found})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

glyphreel_collect_targets(${CMAKE_SOURCE_DIR} glyphreel_all_targets)
foreach(target IN LISTS glyphreel_all_targets)
  get_target_property(type ${target} TYPE)
  if(type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
    # C99 printf from MinGW's own library: the system msvcrt lacks %zu and %lld and prints
    # three-digit exponents, and our messages must read as on Linux.
    target_compile_definitions(${target} PRIVATE __USE_MINGW_ANSI_STDIO=1)
  endif()
  if(type MATCHES "^(SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
    # Release modules go out without symbol tables: the static C++ runtime alone would more than
    # double the DLL.
    target_link_options(${target} PRIVATE ${GLYPHREEL_RUNTIME_OPTIONS} $<$<CONFIG:Release>:-s>)
    set_target_properties(${target} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${GLYPHREEL_WIN32_BIN}
        LIBRARY_OUTPUT_DIRECTORY ${GLYPHREEL_WIN32_BIN})
    add_dependencies(${target} glyphreel_win32_runtime)
  endif()
endforeach()

# The plug-in exports exactly the names in its module's definition file, nothing else: one export
# list per module, where another face of the same module adds its entry.
if(GLYPHREEL_WINDOWS_HOSTS STREQUAL "GCC")
  set(glyphreel_def ${CMAKE_CURRENT_LIST_DIR}/windows/glyphreel-gcc-hosts.def)
else()
  set(glyphreel_def ${CMAKE_CURRENT_LIST_DIR}/windows/glyphreel-${glyphreel_arch}.def)
endif()
if(glyphreel_arch STREQUAL "x64" AND NOT GLYPHREEL_VS_ENTRY)
  # The same list without the VapourSynth entry, which this build leaves out.
  file(STRINGS ${glyphreel_def} def_lines)
  list(FILTER def_lines EXCLUDE REGEX "VapourSynthPluginInit2")
  list(JOIN def_lines "\n" def_text)
  set(glyphreel_def ${CMAKE_BINARY_DIR}/glyphreel-x64-no-vapoursynth.def)
  file(WRITE ${glyphreel_def} "${def_text}\n")
endif()
target_sources(glyphreel_plugin PRIVATE ${glyphreel_def})
set_property(TARGET glyphreel_plugin APPEND PROPERTY LINK_DEPENDS ${glyphreel_def})
if(GLYPHREEL_WINDOWS_HOSTS STREQUAL "MSVC" AND glyphreel_arch STREQUAL "x86")
  # avisynth_c_plugin_init@4 also as the plain name; see the .def.
  target_link_options(glyphreel_plugin PRIVATE -Wl,--add-stdcall-alias)
endif()

# The version resource of the plug-in and the command, so that Explorer's Details tab (and any
# tool reading the resource) names the version of the package they came in.
function(glyphreel_version_resource target type description)
  set(GLYPHREEL_RC_TYPE ${type})
  set(GLYPHREEL_RC_DESCRIPTION "${description}")
  get_target_property(GLYPHREEL_RC_NAME ${target} OUTPUT_NAME)
  if(NOT GLYPHREEL_RC_NAME)
    set(GLYPHREEL_RC_NAME ${target})
  endif()
  if(type STREQUAL "VFT_DLL")
    set(GLYPHREEL_RC_FILE ${GLYPHREEL_RC_NAME}.dll)
  else()
    set(GLYPHREEL_RC_FILE ${GLYPHREEL_RC_NAME}.exe)
  endif()
  set(rc ${CMAKE_BINARY_DIR}/version-resource/${target}.rc)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/windows/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
if(GLYPHREEL_WINDOWS_HOSTS STREQUAL "GCC")
  set(glyphreel_hosts_text "32-bit AviSynth hosts built with GCC")
elseif(glyphreel_arch STREQUAL "x64")
  set(glyphreel_hosts_text "AviSynth+ 64-bit and VapourSynth 64-bit")
else()
  set(glyphreel_hosts_text "AviSynth+ 32-bit and AviSynth 2.6/2.5 (LoadCPlugin)")
endif()
glyphreel_version_resource(glyphreel_plugin VFT_DLL
    "Glyphreel: Dwarf Fortress movies as clips, for ${glyphreel_hosts_text}")
if(GLYPHREEL_BUILD_CLI)
  glyphreel_version_resource(glyphreel VFT_APP
      "The glyphreel command: Dwarf Fortress movies into pictures and videos (${glyphreel_arch})")
endif()

# The package folders (see cmake/windows/README.txt): the MSVC-host modules in one package with
# a folder per architecture, which almost every user wants; the GCC-host module in a package of
# its own, with the runtime DLLs it imports. Each holds our command, a host that loads the DLL
# beside it.
if(GLYPHREEL_WINDOWS_HOSTS STREQUAL "GCC")
  set(glyphreel_package ${CMAKE_SOURCE_DIR}/dist/glyphreel-windows-gcc-hosts)
  set(glyphreel_dist_default ${glyphreel_package})
  set(glyphreel_readme ${CMAKE_CURRENT_LIST_DIR}/windows/README-gcc-hosts.txt)
else()
  set(glyphreel_package ${CMAKE_SOURCE_DIR}/dist/glyphreel-windows)
  set(glyphreel_dist_default ${glyphreel_package}/${glyphreel_arch})
  set(glyphreel_readme ${CMAKE_CURRENT_LIST_DIR}/windows/README.txt)
endif()
set(GLYPHREEL_DIST_DIR ${glyphreel_dist_default} CACHE PATH
    "Where the glyphreel_dist target puts this build's files of the Windows package")
set(GLYPHREEL_DIST_TEXTS_DIR ${glyphreel_package} CACHE PATH
    "Where the glyphreel_dist target puts the package's texts")
set(dist_files $<TARGET_FILE:glyphreel_plugin> ${GLYPHREEL_RUNTIME_DLLS})
if(GLYPHREEL_BUILD_CLI)
  list(APPEND dist_files $<TARGET_FILE:glyphreel>)
endif()
string(REPLACE ";" "|" dist_files "${dist_files}")
set(dist_texts ${CMAKE_SOURCE_DIR}/docs/Glyphreel.txt ${glyphreel_readme})
if(GLYPHREEL_WINDOWS_HOSTS STREQUAL "MSVC")
  list(APPEND dist_texts ${CMAKE_SOURCE_DIR}/docs/VapourSynth.txt)
endif()
string(REPLACE ";" "|" dist_texts "${dist_texts}")
# The licence beside the texts, and in licenses\ the notice of each part of others that the DLLs
# and programs contain: every file of cmake/windows/notices/ (a part added adds its notice there,
# and to the READMEs' lists, which tests/packaging/check-archives.sh holds to the archives).
file(GLOB dist_notices CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/windows/notices/*.txt)
string(REPLACE ";" "|" dist_notices "${dist_notices}")
# And the licence texts of the libraries built into the command, one text each, from the very
# source packages built (cmake/windows/build-ffmpeg.sh keeps them beside the libraries).
set(dist_library_notices "")
if(GLYPHREEL_BUILD_CLI AND GLYPHREEL_WINDOWS_FFMPEG)
  set(dist_library_notices ${GLYPHREEL_WINDOWS_FFMPEG}/notices)
endif()
add_custom_target(glyphreel_dist
    COMMAND ${CMAKE_COMMAND} -DDIST_DIR=${GLYPHREEL_DIST_DIR} "-DFILES=${dist_files}"
            -DTEXTS_DIR=${GLYPHREEL_DIST_TEXTS_DIR}
            "-DTEXTS=${dist_texts}" -DLICENSE=${CMAKE_SOURCE_DIR}/LICENSE
            "-DNOTICES=${dist_notices}" "-DNOTICES_FROM=${dist_library_notices}"
            -P ${CMAKE_CURRENT_LIST_DIR}/windows/make-dist.cmake
    DEPENDS glyphreel_plugin glyphreel_win32_runtime
    COMMENT "Making the Windows package files in ${GLYPHREEL_DIST_DIR}"
    VERBATIM)
if(GLYPHREEL_BUILD_CLI)
  add_dependencies(glyphreel_dist glyphreel)
endif()
