# What `cmake --install` puts where, and the Debian package CPack makes of it:
#   PREFIX/bin                 tarnik and the commands of tools/
#   PREFIX/share/tarnik        the shipped data (master list, help file), for reference:
#                              the programs carry both inside them
#   PREFIX/share/doc/tarnik    README and the documents
#   PREFIX/share/man/man1      the manual pages (Japanese tarnik(1) under man/ja/man1)
include(GNUInstallDirs)

install(TARGETS tarnik ${TARNIK_TOOLS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/data/master/master-codes.tsv
              ${CMAKE_SOURCE_DIR}/data/help/TARNIK.HLP
        DESTINATION ${CMAKE_INSTALL_DATADIR}/tarnik)
file(GLOB tarnik_docs ${CMAKE_SOURCE_DIR}/docs/*.md)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${tarnik_docs} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarnik)
file(GLOB tarnik_man_pages ${CMAKE_SOURCE_DIR}/man/*.1)
install(FILES ${tarnik_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
file(GLOB tarnik_man_pages_ja ${CMAKE_SOURCE_DIR}/man/ja/*.1)
install(FILES ${tarnik_man_pages_ja} DESTINATION ${CMAKE_INSTALL_MANDIR}/ja/man1)

set(CPACK_PACKAGE_NAME tarnik)
set(CPACK_PACKAGE_VERSION ${TARNIK_VERSION})
set(CPACK_PACKAGE_VENDOR "Kolvo TARNIK")
set(CPACK_PACKAGE_CONTACT "Kolvo TARNIK developers <tarnik@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "station logbook for Japanese radio amateurs (80x25 terminal)")
set(CPACK_PACKAGE_DESCRIPTION
    "Kolvo TARNIK keeps a station's QSO log in dBASE tables and index files, with QSO entry,\n"
    "searches, award counts, printing and maintenance on a full-screen 80x25 terminal.")
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The runtime libraries' packages are found from the programs themselves (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The virtual printer draws Japanese text with an IPA font; rigctld gives the radio's frequency.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic | fonts-ipaexfont-gothic")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libhamlib-utils, poppler-utils")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
