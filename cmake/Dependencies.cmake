# Every outside dependency is looked up here, once, and required: a missing
# package stops the configure step with its name instead of a build error later.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Sql PrintSupport Test)
find_package(X11 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(VARDECK_ODBC REQUIRED IMPORTED_TARGET odbc)
pkg_check_modules(ZXING REQUIRED IMPORTED_TARGET zxing)

# The SQLite ODBC driver gives the tests and benchmarks real invoice data sources.
find_file(VARDECK_SQLITE_ODBC_DRIVER libsqlite3odbc.so
          PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/odbc /usr/lib64/odbc /usr/lib/odbc
          NO_DEFAULT_PATH REQUIRED)

# Rebuilds after a branch switch or in a fresh clone reuse earlier compiles.
find_program(VARDECK_CCACHE ccache)
if(VARDECK_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${VARDECK_CCACHE})
endif()
