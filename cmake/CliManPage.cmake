# Writes vardeck-cli's manual page, its commands taken from the program's own
# --help text so that the two never differ, and compresses it as Debian
# wants manual pages.
#
#   cmake -DCLI=program -DTEMPLATE=page.1.in -DVERSION=x.y.z -DOUTPUT=page.1.gz -P CliManPage.cmake
execute_process(COMMAND ${CLI} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${CLI} --help failed: ${status}")
endif()

# Text for troff: backslashes and minus signs escaped. Every line starts with
# a letter or blanks, so none is read as a request.
string(REPLACE "\\" "\\e" help "${help}")
string(REPLACE "-" "\\-" help "${help}")
string(REGEX REPLACE "\n+$" "" help "${help}")

string(FIND "${help}" "\n" end)
string(SUBSTRING "${help}" 0 ${end} USAGE)
math(EXPR start "${end} + 1")
string(SUBSTRING "${help}" ${start} -1 HELP)
string(REGEX REPLACE "^usage: " "" USAGE "${USAGE}")
set(HELP "usage: ${USAGE}\n${HELP}")

string(REGEX REPLACE "\\.gz$" "" page "${OUTPUT}")
configure_file(${TEMPLATE} ${page} @ONLY)
execute_process(COMMAND gzip -9n -c ${page} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed: ${status}")
endif()
