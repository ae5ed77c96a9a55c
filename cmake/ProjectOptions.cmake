# Every target links project_options: one place for the language level, the
# warnings, the hardening and the strict Qt defines.
add_library(project_options INTERFACE)
target_compile_features(project_options INTERFACE cxx_std_17)
# Includes name their folder: "platform/GbkCodec.h" from the top, "store/DBClass.h"
# from vardeck/.
target_include_directories(project_options INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/vardeck)
target_compile_options(project_options INTERFACE
    $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -pedantic -Wold-style-cast -Wcast-qual
    -Woverloaded-virtual -Wnon-virtual-dtor -Wshadow -Wformat -Wformat-security>)
target_compile_definitions(project_options INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_URL_CAST_FROM_STRING
    QT_USE_QSTRINGBUILDER
    QT_NO_FOREACH
    QT_STRICT_ITERATORS
    QT_DISABLE_DEPRECATED_BEFORE=0x060400)

# CI turns every warning into an error; a developer's build only warns.
option(VARDECK_WERROR "Treat compiler warnings as errors" OFF)
if(VARDECK_WERROR)
    target_compile_options(project_options INTERFACE $<$<CXX_COMPILER_ID:GNU,Clang>:-Werror>)
endif()

option(VARDECK_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(VARDECK_SANITIZE)
    target_compile_options(project_options INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(project_options INTERFACE -fsanitize=address,undefined)
    # Tests that do heavy work size it down under the sanitizers.
    target_compile_definitions(project_options INTERFACE VARDECK_SANITIZED)
endif()

# Debian's hardening, in every build: a stack protector, checked string and
# memory functions, and a relocation table made read-only before main runs.
option(VARDECK_HARDEN "Build with Debian's hardening flags" ON)
if(VARDECK_HARDEN)
    target_compile_options(project_options INTERFACE $<$<CXX_COMPILER_ID:GNU,Clang>:-fstack-protector-strong>)
    # The checked functions need the optimiser (glibc warns without it), and
    # their wrappers hide overflows from AddressSanitizer's own checks.
    if(NOT VARDECK_SANITIZE)
        target_compile_options(project_options INTERFACE
            $<$<AND:$<CXX_COMPILER_ID:GNU,Clang>,$<NOT:$<CONFIG:Debug>>>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2>)
    endif()
    target_link_options(project_options INTERFACE $<$<CXX_COMPILER_ID:GNU,Clang>:LINKER:-z,relro LINKER:-z,now>)
endif()
