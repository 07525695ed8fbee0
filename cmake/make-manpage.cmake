# cmake -DCOMMAND=path/to/glyphreel -DOUT=glyphreel.1 -DVERSION=x.y.z -P make-manpage.cmake
# (also writes OUT.gz)
# Writes the manual page glyphreel(1) from what the command itself prints for --help and for each
# command's --help, as they stand (no-fill blocks), so the page says what the help says.
set(commands info render repair unwrap text find play)

function(help_of out)
  execute_process(COMMAND "${COMMAND}" ${ARGN} --help RESULT_VARIABLE status
                  OUTPUT_VARIABLE text ERROR_VARIABLE error)
  if(NOT status EQUAL 0 OR text STREQUAL "")
    message(FATAL_ERROR "make-manpage: '${COMMAND} ${ARGN} --help' failed (${status}): ${error}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Text as roff reads it literally: backslashes, minus signs, quotes, and control characters at the
# start of a line escaped.
function(roff_text out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REPLACE "'" "\\(aq" text "${text}")
  string(REPLACE "`" "\\(ga" text "${text}")
  string(REGEX REPLACE "^\\." "\\\\&." text "${text}")
  string(REPLACE "\n." "\n\\&." text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

help_of(main)
# The description is the paragraph after the usage line.
string(REGEX MATCH "\n\n([^\n]+)\n" found "${main}")
string(REGEX REPLACE "\\.$" "" summary "${CMAKE_MATCH_1}")
string(SUBSTRING "${summary}" 0 1 first)
string(SUBSTRING "${summary}" 1 -1 rest)
string(TOLOWER "${first}" first)
set(summary "${first}${rest}")
roff_text(summary "${summary}")

set(synopsis "")
set(sections "")
foreach(command IN LISTS commands)
  help_of(help ${command})
  # The usage lines (the first ones, up to the blank line) without their "usage:" word.
  string(REGEX MATCH "^usage: [^\n]*(\n       [^\n]*)*" usage "${help}")
  string(REGEX REPLACE "(^|\n)(usage: |       )" "\\1" usage "${usage}")
  string(APPEND synopsis "${usage}\n")
  roff_text(help "${help}")
  string(APPEND sections ".SS \"glyphreel ${command}\"\n.nf\n${help}.fi\n")
endforeach()
roff_text(synopsis "${synopsis}glyphreel --help\nglyphreel --version\n")
roff_text(main "${main}")

file(WRITE "${OUT}.new"
".\\\" Made from the output of glyphreel --help and glyphreel COMMAND --help; do not edit.
.TH GLYPHREEL 1 \"\" \"Glyphreel ${VERSION}\" \"User Commands\"
.SH NAME
glyphreel \\- ${summary}
.SH SYNOPSIS
.nf
${synopsis}.fi
.SH DESCRIPTION
.nf
${main}.fi
.SH COMMANDS
${sections}.SH SEE ALSO
The documents installed with the command, in share/doc/Glyphreel/: Glyphreel.txt (the plug\\-in
in AviSynth scripts), VapourSynth.txt (in VapourSynth scripts), glyphreel\\-command.md (this
command in depth) and CHANGELOG.md.
")
file(RENAME "${OUT}.new" "${OUT}")
# And compressed, without a name or a time in it, so the same page gives the same bytes.
execute_process(COMMAND gzip -9 -n -c "${OUT}" OUTPUT_FILE "${OUT}.gz.new" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make-manpage: gzip failed (${status})")
endif()
file(RENAME "${OUT}.gz.new" "${OUT}.gz")
