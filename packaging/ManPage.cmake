# Writes the manual page of a program from its own --help and --version, so that the two never
# differ, compressed as Debian wants it (gzip -9n).
#   cmake -DPROGRAM=<path> -DNAME=<name> -DOUT=<file.1.gz> -P ManPage.cmake
execute_process(COMMAND "${PROGRAM}" --help OUTPUT_VARIABLE help RESULT_VARIABLE help_status
                ENCODING UTF-8)
execute_process(COMMAND "${PROGRAM}" --version OUTPUT_VARIABLE version
                RESULT_VARIABLE version_status ENCODING UTF-8)
if(NOT help_status EQUAL 0 OR NOT version_status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help or --version failed")
endif()
string(STRIP "${version}" version)

# The help's first line is the usage, the next lines up to the first empty one what it does.
string(REPLACE "\\" "\\e" help "${help}")
string(REPLACE "-" "\\-" help "${help}")
string(REGEX REPLACE "\n([.'])" "\n\\\\&\\1" help "${help}")
string(FIND "${help}" "\n" first_end)
string(SUBSTRING "${help}" 0 ${first_end} usage)
string(REGEX REPLACE "^[^:]*: " "" usage "${usage}")
math(EXPR rest_start "${first_end} + 1")
string(SUBSTRING "${help}" ${rest_start} -1 rest)
string(FIND "${rest}" "\n\n" summary_end)
string(SUBSTRING "${rest}" 0 ${summary_end} summary)
string(REPLACE "\n" " " summary "${summary}")
string(REGEX REPLACE "\\.$" "" summary "${summary}")
string(TOUPPER "${NAME}" title)
string(REPLACE "-" "\\-" name_roff "${NAME}")
string(TIMESTAMP date "%Y-%m-%d" UTC)

file(WRITE "${OUT}.roff"
  ".TH ${title} 1 \"${date}\" \"${version}\" \"Ovrix Monitor\"\n"
  ".SH NAME\n${name_roff} \\- ${summary}\n"
  ".SH SYNOPSIS\n.nf\n${usage}\n.fi\n"
  ".SH DESCRIPTION\n.nf\n${rest}.fi\n"
  ".SH SEE ALSO\n\\fBovrix\\-monitor\\fR(1), \\fBovrix\\-record\\fR(1), \\fBheater\\-sim\\fR(1)\n")
execute_process(COMMAND gzip -9n -c "${OUT}.roff" OUTPUT_FILE "${OUT}" RESULT_VARIABLE gzip_status)
if(NOT gzip_status EQUAL 0)
  message(FATAL_ERROR "gzip failed for ${OUT}")
endif()
