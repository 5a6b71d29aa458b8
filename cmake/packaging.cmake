# The Debian package (scripts/package): CPack lays out what `cmake --install`
# installs under /usr; the dependencies come from the libraries the
# executables link (dpkg-shlibdeps).
# Packing installs only what is built: it does not build the whole tree
# (tests, benchmarks) first; scripts/package builds what the package holds.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dlv7418)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "halvorn")
set(CPACK_PACKAGE_CONTACT "Delvametra 7418 developers <dlv7418@halvorn.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "operating program for a four-wire resistance meter")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The long description (CPack puts the summary above it and indents each line).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "The PC operating program for the Delvametra Type 7418 precision four-wire
resistance meter: it connects over RS-232 or GPIB, reads and writes every
device setting, measures with a strip chart, records measured values, reads
the data logger out and exports it to text files.
.
The package also holds the command-line tool dlv7418-cli and the meter
simulator meter-sim.")
include(CPack)
