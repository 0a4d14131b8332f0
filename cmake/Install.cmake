# What `cmake --install` puts where, and the Debian package CPack makes of it:
#   PREFIX/bin                 tarnik and the commands of tools/
#   PREFIX/share/tarnik        the shipped data (master list, help file), for reference:
#                              the programs carry both inside them
#   PREFIX/share/doc/tarnik    README, copyright, changelog.gz, and docs/ as in the source tree
#                              (so that the README's links hold)
#   PREFIX/share/man/man1      the manual pages, compressed (Japanese tarnik(1) under ja/man1)
include(GNUInstallDirs)

# Installing takes what the build made; it does not build the tests and benchmarks first
# (`make install`, and CPack, would otherwise build every target).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# The package's maintainer, also named in its changelog. Debian's own tools take it from
# DEBFULLNAME and DEBEMAIL.
if(DEFINED ENV{DEBEMAIL} AND NOT "$ENV{DEBEMAIL}" STREQUAL "")
  set(tarnik_default_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
  string(STRIP "${tarnik_default_maintainer}" tarnik_default_maintainer)
else()
  set(tarnik_default_maintainer "Kolvo TARNIK developers <tarnik@example.org>")
endif()
set(TARNIK_MAINTAINER "${tarnik_default_maintainer}" CACHE STRING
    "Name <address> of the package's maintainer (the Debian package and its changelog)")

# The compressed forms Debian wants: manual pages and the changelog, made by the build
# (gzip -9n: the smallest, and the same bytes on every build).
find_program(TARNIK_GZIP gzip REQUIRED)
set(tarnik_gz_dir ${CMAKE_BINARY_DIR}/compressed)
string(TIMESTAMP TARNIK_CHANGELOG_DATE "%a, %d %b %Y 00:00:00 +0000" UTC)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${tarnik_gz_dir}/changelog @ONLY)
set(tarnik_gz_outputs)
function(tarnik_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND sh -c "\"$1\" -9n <\"$2\" >\"$3\"" sh ${TARNIK_GZIP} ${source} ${output}
    DEPENDS ${source} VERBATIM)
  set(tarnik_gz_outputs ${tarnik_gz_outputs} ${output} PARENT_SCOPE)
endfunction()
tarnik_gzip(${tarnik_gz_dir}/changelog ${tarnik_gz_dir}/changelog.gz)
file(GLOB tarnik_man_pages CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/man/*.1)
file(GLOB tarnik_man_pages_ja CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/man/ja/*.1)
set(tarnik_man_gz)
foreach(page ${tarnik_man_pages})
  get_filename_component(name ${page} NAME)
  tarnik_gzip(${page} ${tarnik_gz_dir}/man1/${name}.gz)
  list(APPEND tarnik_man_gz ${tarnik_gz_dir}/man1/${name}.gz)
endforeach()
set(tarnik_man_gz_ja)
foreach(page ${tarnik_man_pages_ja})
  get_filename_component(name ${page} NAME)
  tarnik_gzip(${page} ${tarnik_gz_dir}/ja/man1/${name}.gz)
  list(APPEND tarnik_man_gz_ja ${tarnik_gz_dir}/ja/man1/${name}.gz)
endforeach()
file(MAKE_DIRECTORY ${tarnik_gz_dir}/man1 ${tarnik_gz_dir}/ja/man1)
add_custom_target(tarnik_docs ALL DEPENDS ${tarnik_gz_outputs})
# Everything that is installed, and nothing else (scripts/run and scripts/package-deb build this).
add_custom_target(tarnik_programs)
add_dependencies(tarnik_programs tarnik ${TARNIK_TOOLS} tarnik_docs)

install(TARGETS tarnik ${TARNIK_TOOLS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/data/master/master-codes.tsv
              ${CMAKE_SOURCE_DIR}/data/help/TARNIK.HLP
        DESTINATION ${CMAKE_INSTALL_DATADIR}/tarnik)
set(tarnik_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/tarnik)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/packaging/copyright ${tarnik_gz_dir}/changelog.gz
        DESTINATION ${tarnik_doc_dir})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${tarnik_doc_dir}/docs
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${tarnik_man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${tarnik_man_gz_ja} DESTINATION ${CMAKE_INSTALL_MANDIR}/ja/man1)

set(CPACK_PACKAGE_NAME tarnik)
set(CPACK_PACKAGE_VERSION ${TARNIK_VERSION})
set(CPACK_PACKAGE_VENDOR "Kolvo TARNIK")
set(CPACK_PACKAGE_CONTACT "${TARNIK_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TARNIK_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "station logbook for Japanese radio amateurs (80x25 terminal)")
# One string: the lines of the long description, none longer than 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
    "Kolvo TARNIK keeps a station's QSO log in dBASE tables and index files,\nwith QSO entry, searches, award counts, printing and maintenance on a\nfull-screen 80x25 terminal.")
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The runtime libraries' packages are found from the programs themselves (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The virtual printer draws Japanese text with an IPA font; rigctld gives the radio's frequency.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic | fonts-ipaexfont-gothic")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libhamlib-utils, poppler-utils")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/strip_package.cmake)
set(CPACK_GENERATOR DEB)
include(CPack)
