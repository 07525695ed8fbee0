# cmake -DDIST_DIR=... -DFILES=a|b -DTEXTS_DIR=... -DTEXTS=c|d -P make-dist.cmake
# Lays out this build's part of a Windows package afresh: FILES copied as they are into DIST_DIR,
# TEXTS, every one of which must be there, into TEXTS_DIR (DIST_DIR when not given) with Windows
# line ends, so that every Windows editor shows them as written.
string(REPLACE "|" ";" FILES "${FILES}")
string(REPLACE "|" ";" TEXTS "${TEXTS}")
if(NOT TEXTS_DIR)
  set(TEXTS_DIR "${DIST_DIR}")
endif()
file(REMOVE_RECURSE "${DIST_DIR}")
file(MAKE_DIRECTORY "${DIST_DIR}" "${TEXTS_DIR}")
foreach(f IN LISTS FILES)
  file(COPY "${f}" DESTINATION "${DIST_DIR}")
endforeach()
foreach(t IN LISTS TEXTS)
  if(NOT EXISTS "${t}")
    message(FATAL_ERROR "Glyphreel: the Windows package needs ${t}, which is not there")
  endif()
  file(READ "${t}" text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  get_filename_component(name "${t}" NAME)
  file(WRITE "${TEXTS_DIR}/${name}" "${text}")
endforeach()
