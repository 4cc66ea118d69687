# scripts/package turns the install tree into orvanta_<version>_<arch>.deb with CPack.
# The version is the project's; the dependencies come from dpkg-shlibdeps.

set(ORVANTA_MAINTAINER "The Orvanta developers <mail@orvanta.test>")
set(debian_dir ${PROJECT_SOURCE_DIR}/resources/debian)
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/orvanta)

# Debian wants the copyright and a compressed changelog in the package's doc folder.
execute_process(COMMAND date -u -R -d ${ORVANTA_RELEASE_DATE}
                OUTPUT_VARIABLE ORVANTA_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
configure_file(${debian_dir}/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog @ONLY)
find_program(GZIP gzip)
if(GZIP)
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz
    COMMAND ${GZIP} -9 -n -f -k ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog
    VERBATIM)
  add_custom_target(orvanta_changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz DESTINATION ${doc_dir})
endif()
install(FILES ${debian_dir}/copyright DESTINATION ${doc_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvanta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Orvanta developers")
set(CPACK_PACKAGE_CONTACT ${ORVANTA_MAINTAINER})
set(CPACK_PACKAGE_HOMEPAGE_URL ${PROJECT_HOMEPAGE_URL})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "design a parabolic solar reflector built of straight pieces")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Orvanta is for people who build a parabolic solar reflector (a solar cooker
or collector) out of straight pieces. From the dish's diameter and depth and a
segment count it fits the parabola, lists every segment end, plots the dish
with its focal point and shows the equation and the total length.
.
It also works out what a builder cuts and bends: the dish's properties and
the power it collects, rib and hoop cut lists with the bend angle at every
joint, flat patterns for conical rings and petals, and the rib edge under a
reflector sheet. Full-size templates print across several pages of home paper
with a calibration square on each, or are saved as SVG and DXF for cutters.
.
A ray tracer shows how well the dish works as built of rings, petals or flat
facets: the share of the light its receiver catches, the power on it, the
flux map and the catch curve.
.
The package holds the program orvanta and the command-line tools
orvanta-listing and orvanta-build.")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ORVANTA_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its platform plugin at run time, out of dpkg-shlibdeps' sight; without one the
# window cannot open.
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
# The programs' completions are read by bash-completion.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS bash-completion)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/StripLikeDebian.cmake)
# The tree is packed as found on disk: give every folder the permissions Debian expects,
# whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

include(CPack)
