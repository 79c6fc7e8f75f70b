# Manual pages and bash completion (generated from the programs' own help texts), the desktop
# entry, the icon, the AppStream metainfo, the example configuration, installation rules and the
# Debian package (cpack -G DEB; scripts/pacote).

set(MARROWKITE_DOC_DIR ${CMAKE_BINARY_DIR}/documentos)
set(_paginas ${MARROWKITE_DOC_DIR}/marrowkite.1 ${MARROWKITE_DOC_DIR}/marrowkite-cli.1)
add_custom_command(
  OUTPUT ${_paginas} ${MARROWKITE_DOC_DIR}/marrowkite-cli ${MARROWKITE_DOC_DIR}/marrowkite.1.gz
         ${MARROWKITE_DOC_DIR}/marrowkite-cli.1.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${MARROWKITE_DOC_DIR}
  COMMAND marrowkite-documentos ${MARROWKITE_DOC_DIR}
  COMMAND gzip -9nkf ${_paginas}
  DEPENDS marrowkite-documentos
  COMMENT "Manual pages and bash completion"
  VERBATIM)
add_custom_target(documentos ALL DEPENDS ${_paginas} ${MARROWKITE_DOC_DIR}/marrowkite-cli)

# Debian changelog of this version (native package), compressed as the policy asks.
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${MARROWKITE_DOC_DIR}/changelog @ONLY)
add_custom_command(
  OUTPUT ${MARROWKITE_DOC_DIR}/changelog.gz
  COMMAND gzip -9nkf ${MARROWKITE_DOC_DIR}/changelog
  DEPENDS ${MARROWKITE_DOC_DIR}/changelog
  VERBATIM)
add_custom_target(changelog ALL DEPENDS ${MARROWKITE_DOC_DIR}/changelog.gz)

# Installed programs: a further one is one more name in MARROWKITE_PROGRAMAS (/usr/bin, with its
# manual page) or, for a helper the programs start themselves, in MARROWKITE_AUXILIARES
# (/usr/libexec/marrowkite).
set(MARROWKITE_PROGRAMAS marrowkite-cli)
set(MARROWKITE_AUXILIARES marrowkite-leitor)
if(TARGET marrowkite)
  list(APPEND MARROWKITE_PROGRAMAS marrowkite)
endif()
install(TARGETS ${MARROWKITE_PROGRAMAS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(_p ${MARROWKITE_PROGRAMAS} ${MARROWKITE_AUXILIARES})
  target_link_options(${_p} PRIVATE -Wl,-z,relro,-z,now)   # relocations read-only before start
endforeach()
if(MARROWKITE_AUXILIARES)
  install(TARGETS ${MARROWKITE_AUXILIARES} RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/marrowkite)
endif()

install(FILES ${MARROWKITE_DOC_DIR}/marrowkite.1.gz ${MARROWKITE_DOC_DIR}/marrowkite-cli.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${MARROWKITE_DOC_DIR}/marrowkite-cli DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/br.com.tarvossa.marrowkite.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/marrowkite.svg DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
configure_file(${CMAKE_CURRENT_LIST_DIR}/br.com.tarvossa.marrowkite.metainfo.xml.in
               ${MARROWKITE_DOC_DIR}/br.com.tarvossa.marrowkite.metainfo.xml @ONLY)
install(FILES ${MARROWKITE_DOC_DIR}/br.com.tarvossa.marrowkite.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${MARROWKITE_DOC_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/marrowkite)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/sistema.ini DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/marrowkite)

# Installing builds only what it installs (scripts/pacote builds those targets first).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME marrowkite)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tarvossa")
set(CPACK_PACKAGE_CONTACT "Tarvossa <suporte@tarvossa.com.br>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ferramentas de manutenção do banco de dados Quintavelor")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "O Marrowkite (Ferramentas do Sistema) faz no banco de dados Firebird do\n"
    "sistema de gestão de assinantes Quintavelor as correções em lote que as\n"
    "telas do sistema não oferecem: renumerar assinantes, contratos,\n"
    "protocolos e boletos, apagar a base paralela, desfazer reajustes,\n"
    "importar planilhas e notas fiscais e converter arquivos do Convênio ICMS\n"
    "115/03 para o leiaute de 2017.\n"
    "O pacote traz o programa marrowkite (Qt) e a linha de comando\n"
    "marrowkite-cli.")
string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/pacote)
include(CPack)
