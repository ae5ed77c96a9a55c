# The Debian package (cpack -G DEB, or scripts/setup.sh package): the three
# programs, libCommon, the help, the desktop entries and their icons, the
# manual pages, the copyright and the changelog. The libraries the programs
# link are found by dpkg-shlibdeps; what they load at run time (Qt's SQL
# drivers, platform and SVG plugins and translation, the fonts, the ODBC
# driver manager, pdftoppm for scanning) is declared here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vardeck)
set(CPACK_PACKAGE_VENDOR "Vardeck")
set(CPACK_PACKAGE_CONTACT "Vardeck support <support@vardeck.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Vehicle purchase tax declarations for vehicle dealers")
# Lines of at most 80 characters, as Debian's tools show them, after the
# summary that CPack puts first.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Vardeck prepares, stores, checks and prints the vehicle purchase tax
declaration with a PDF417 symbol carrying the whole declaration.
Selvane keeps the dealer's particulars; vardeck-cli does the same work
from scripts.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, libqt6sql6-odbc, libqt6sql6-psql, postgresql-client-15, libqt6svg6, qt6-qpa-plugins, qt6-translations-l10n, unixodbc, odbcinst, fonts-noto-cjk, poppler-utils")
# xdg-utils opens the help and the web links; without it the programs say
# where the file is.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsqliteodbc, xdg-utils")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
