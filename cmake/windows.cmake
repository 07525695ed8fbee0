# Everything the 32-bit Windows build needs beyond the shared sources: the plug-in's exports, the
# runtime that lets exceptions cross between host and plug-in, runtime DLLs beside the programs,
# and the package folder. Included by the root CMakeLists.txt after every target exists.
#
# Built with MinGW-w64 (cmake/mingw-w64-i686.cmake). The C++ plug-in interface ties the DLL to
# the compiler family of its host: this build serves hosts built with GCC/MinGW, as ours is.
if(NOT MINGW)
  message(WARNING "Glyphreel: the Windows build is set up for MinGW-w64 only; "
                  "glyphreel.dll built here has no export definitions")
  return()
endif()

# Exceptions: the host's ThrowError raises through the plug-in's frames and the plug-in catches
# the host's errors. MinGW's DWARF unwinder keeps one table of every module's frames per copy of
# libgcc, so a statically linked libgcc in either module makes the other's frames invisible and
# the process terminates. Every module therefore shares libgcc_s_dw2-1.dll. The C++ runtime may
# stay static in each module: type matching compares type names, and each exception is freed by
# the runtime that made it.
# The posix thread model's libgcc_s_dw2-1.dll imports libwinpthread-1.dll; both are shipped.
set(GLYPHREEL_RUNTIME_OPTIONS -shared-libgcc -static-libstdc++)
set(GLYPHREEL_RUNTIME_DLLS)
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

# zlib is linked into the plug-in; an import library here would make it need zlib1.dll.
get_target_property(glyphreel_zlib ZLIB::ZLIB IMPORTED_LOCATION)
if(NOT glyphreel_zlib)
  get_target_property(glyphreel_zlib ZLIB::ZLIB IMPORTED_LOCATION_RELEASE)
endif()
if(glyphreel_zlib MATCHES "\\.dll\\.a$")
  message(FATAL_ERROR "Glyphreel: zlib must be the static libz.a for Windows, found ${glyphreel_zlib}")
endif()

# Programs and the plug-in land in one folder with the runtime DLL, so Wine and Windows find it.
set(GLYPHREEL_WIN32_BIN ${CMAKE_BINARY_DIR}/bin)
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

# The plug-in exports exactly the names in the module-definition file, nothing else.
if(TARGET glyphreel_plugin)
  set(glyphreel_def ${CMAKE_CURRENT_LIST_DIR}/windows/glyphreel.def)
  target_sources(glyphreel_plugin PRIVATE ${glyphreel_def})
  set_property(TARGET glyphreel_plugin APPEND PROPERTY LINK_DEPENDS ${glyphreel_def})
endif()

# The package folder: the plug-in, the runtime DLL it imports, our command (a host that loads it),
# the user document and a note on which hosts can load this build.
set(GLYPHREEL_DIST_DIR ${CMAKE_SOURCE_DIR}/dist/win32 CACHE PATH
    "Where the glyphreel_dist target puts the Windows package")
if(TARGET glyphreel_plugin)
  set(dist_files $<TARGET_FILE:glyphreel_plugin> ${GLYPHREEL_RUNTIME_DLLS})
  if(TARGET glyphreel)
    list(APPEND dist_files $<TARGET_FILE:glyphreel>)
  endif()
  string(REPLACE ";" "|" dist_files "${dist_files}")
  add_custom_target(glyphreel_dist
      COMMAND ${CMAKE_COMMAND} -DDIST_DIR=${GLYPHREEL_DIST_DIR} "-DFILES=${dist_files}"
              -DTEXTS=${CMAKE_SOURCE_DIR}/docs/Glyphreel.txt|${CMAKE_CURRENT_LIST_DIR}/windows/README-win32.txt
              -P ${CMAKE_CURRENT_LIST_DIR}/windows/make-dist.cmake
      DEPENDS glyphreel_plugin glyphreel_win32_runtime
      COMMENT "Making the Windows package in ${GLYPHREEL_DIST_DIR}"
      VERBATIM)
  if(TARGET glyphreel)
    add_dependencies(glyphreel_dist glyphreel)
  endif()
endif()
