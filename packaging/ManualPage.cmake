# cmake -P: writes the manual page: its name, synopsis, description and
# options from the program's own --help, so that the two never tell different
# stories, then the manual's own sections (the clock, its settings and alarm,
# files, environment, exit status) from BODY, written in roff for the page's
# language. PROGRAM, LOCALE (the language of the page), VERSION, BODY, OUTPUT
# (gzip-compressed), and the headings NAME_HEADING, SYNOPSIS_HEADING,
# DESCRIPTION_HEADING in that language.
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=${LOCALE} LANG=${LOCALE} LANGUAGE= ${PROGRAM} --help
  OUTPUT_VARIABLE help RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${PROGRAM} --help failed")
endif()

function(roff_escaped text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "^([.'])" "\\\\&\\1" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The help: the usage line, the description, a blank line, the options'
# heading and one line per option ("  -h, --help   what it does").
string(REGEX MATCHALL "[^\n]*\n" lines "${help}")
list(GET lines 0 usage)
list(GET lines 1 description)
list(GET lines 3 options_heading)
string(STRIP "${usage}" usage)
string(STRIP "${description}" description)
string(STRIP "${options_heading}" options_heading)
string(REGEX REPLACE "^[^:]*: *" "" synopsis "${usage}")
string(REGEX REPLACE "[:：]$" "" options_heading "${options_heading}")
string(TOUPPER "${options_heading}" options_heading)
roff_escaped("${synopsis}" synopsis)
roff_escaped("${description}" description)

set(page ".TH TOCKABELLE 1 \"\" \"Tockabelle ${VERSION}\" \"User Commands\"\n")
string(APPEND page ".SH ${NAME_HEADING}\ntockabelle \\- ${description}\n")
string(REGEX REPLACE "^tockabelle" "\\\\fBtockabelle\\\\fR" synopsis "${synopsis}")
string(APPEND page ".SH ${SYNOPSIS_HEADING}\n${synopsis}\n")
string(APPEND page ".SH ${DESCRIPTION_HEADING}\n${description}\n")
string(APPEND page ".SH ${options_heading}\n")
list(SUBLIST lines 4 -1 option_lines)
foreach(line ${option_lines})
  if(line MATCHES "^ +(-[^ ].*[^ ])   *([^ ].*[^\n])\n?$")
    roff_escaped("${CMAKE_MATCH_1}" names)
    roff_escaped("${CMAKE_MATCH_2}" what)
    string(APPEND page ".TP\n\\fB${names}\\fR\n${what}\n")
  endif()
endforeach()

file(READ ${BODY} body)
string(APPEND page "${body}")

get_filename_component(folder ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
string(REGEX REPLACE "[.]gz$" "" plain ${OUTPUT})
file(WRITE ${plain} "${page}")
execute_process(COMMAND gzip -9nf ${plain} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip failed on ${plain}")
endif()
