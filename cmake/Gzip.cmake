# Compresses a file as Debian wants documentation: best compression, no name
# or time stamp inside, so the package is the same at every build.
#
#   cmake -DINPUT=file -DOUTPUT=file.gz -P Gzip.cmake
execute_process(COMMAND gzip -9n -c ${INPUT} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${INPUT} failed: ${status}")
endif()
