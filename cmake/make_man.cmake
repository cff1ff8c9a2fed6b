# Writes a manual page from a program's --help text: the first lines up to
# the first blank line are the synopsis, the rest the description, kept as
# it is (one source, the program's own help), followed by the sections of
# the roff file SECTIONS (keys, exit status, files, environment: what the
# help text does not say). Run with PROGRAM, NAME, SUMMARY, SECTIONS and OUT
# set.
execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed")
endif()
string(REPLACE "\\" "\\e" help "${help}")
string(REGEX REPLACE "\n\\." "\n\\\\&." help "${help}")
string(FIND "${help}" "\n\n" split)
string(SUBSTRING "${help}" 0 ${split} synopsis)
math(EXPR rest "${split} + 2")
string(SUBSTRING "${help}" ${rest} -1 description)
string(TOUPPER "${NAME}" upper)
file(READ "${SECTIONS}" sections)
file(WRITE ${OUT} ".TH ${upper} 1 \"\" \"kalv\" \"User Commands\"
.SH NAME
${NAME} \\- ${SUMMARY}
.SH SYNOPSIS
.nf
${synopsis}
.fi
.SH DESCRIPTION
.nf
${description}.fi
${sections}.SH SEE ALSO
.BR kalv (1),
.BR kalv-pack (1);
manifest.md, first_intro.md and script.md in share/doc/kalv under the
install prefix (docs/ in the source).
")
