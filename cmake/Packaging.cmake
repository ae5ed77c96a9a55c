# The Debian package (cpack -G DEB, or scripts/setup.sh package): the three
# programs, libCommon, the help, the desktop entries and their icons. The
# libraries the programs link are found by dpkg-shlibdeps; what they load at
# run time (Qt's SQL drivers, platform plugin and translation, the fonts, the
# ODBC driver manager, pdftoppm for scanning) is declared here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vardeck)
set(CPACK_PACKAGE_VENDOR "Vardeck")
set(CPACK_PACKAGE_CONTACT "Vardeck support <support@vardeck.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Vehicle purchase tax declarations for vehicle dealers")
set(CPACK_PACKAGE_DESCRIPTION
    "Vardeck prepares, stores, checks and prints the vehicle purchase tax declaration with a PDF417 symbol carrying the whole declaration. Selvane keeps the dealer's particulars; vardeck-cli does the same work from scripts.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, libqt6sql6-odbc, libqt6sql6-psql, qt6-qpa-plugins, qt6-translations-l10n, unixodbc, odbcinst, fonts-noto-cjk, poppler-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsqliteodbc")
set(CPACK_STRIP_FILES ON)
include(CPack)
