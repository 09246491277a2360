# Installation comme une application de bureau (arborescence standard sous le préfixe) et
# paquet Debian construit par « cpack -G DEB ». Inclus à la fin du CMakeLists.txt racine, une
# fois les cibles outil-tetravue et tetravue-cli définies.
include(GNUInstallDirs)

set(TETRAVUE_PAQUET outil-tetravue)
set(TETRAVUE_DOSSIER_DOC ${CMAKE_INSTALL_DATAROOTDIR}/doc/${TETRAVUE_PAQUET})
set(TETRAVUE_DOSSIER_ICONES ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor)
set(TETRAVUE_PACKAGING ${PROJECT_SOURCE_DIR}/packaging)

# L'outil installé cherche son aide en « ../share/doc/outil-tetravue » depuis son dossier : un
# autre découpage des dossiers d'installation la lui cacherait.
file(RELATIVE_PATH aide_vue_des_executables ${CMAKE_INSTALL_FULL_BINDIR}
    ${CMAKE_INSTALL_PREFIX}/${TETRAVUE_DOSSIER_DOC})
if(NOT aide_vue_des_executables STREQUAL "../share/doc/${TETRAVUE_PAQUET}")
    message(WARNING "Avec ces dossiers d'installation, l'outil installé ne trouvera pas son aide "
        "(${aide_vue_des_executables} au lieu de ../share/doc/${TETRAVUE_PAQUET}).")
endif()

install(TARGETS outil-tetravue tetravue-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Aide_Outil_Tetravue.pdf ${PROJECT_SOURCE_DIR}/README.md
    DESTINATION ${TETRAVUE_DOSSIER_DOC})
# Les images que montre le README, au même chemin relatif.
install(FILES ${PROJECT_SOURCE_DIR}/docs/fenetre_principale.png ${PROJECT_SOURCE_DIR}/docs/fenetre_transfert.png
    ${PROJECT_SOURCE_DIR}/docs/apropos.png ${PROJECT_SOURCE_DIR}/docs/planche_diaporama.png
    DESTINATION ${TETRAVUE_DOSSIER_DOC}/docs)
install(FILES ${TETRAVUE_PACKAGING}/outil-tetravue.desktop
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${TETRAVUE_PACKAGING}/outil-tetravue.xml DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/mime/packages)

# Icônes : le dessin vectoriel, et les tailles fixes rendues depuis lui à la construction pour
# les bureaux et barres qui ne lisent pas le SVG.
set(ICONE_SVG ${TETRAVUE_PACKAGING}/icones/outil-tetravue.svg)
find_program(RSVG_CONVERT rsvg-convert)
if(NOT RSVG_CONVERT)
    message(FATAL_ERROR "rsvg-convert est introuvable : installez le paquet librsvg2-bin "
        "(./run.sh et ./test.sh l'installent).")
endif()
install(FILES ${ICONE_SVG} DESTINATION ${TETRAVUE_DOSSIER_ICONES}/scalable/apps)
set(ICONES_PNG "")
foreach(taille 16 22 24 32 48 64 128 256)
    set(png ${CMAKE_BINARY_DIR}/icones/${taille}x${taille}/outil-tetravue.png)
    add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icones/${taille}x${taille}
        COMMAND ${RSVG_CONVERT} --width=${taille} --height=${taille} --output=${png} ${ICONE_SVG}
        DEPENDS ${ICONE_SVG}
        COMMENT "Icône ${taille}x${taille}"
        VERBATIM)
    list(APPEND ICONES_PNG ${png})
    install(FILES ${png} DESTINATION ${TETRAVUE_DOSSIER_ICONES}/${taille}x${taille}/apps)
endforeach()
add_custom_target(icones ALL DEPENDS ${ICONES_PNG})

# Paquet Debian. Les dépendances viennent des bibliothèques liées (dpkg-shlibdeps) ; les
# traductions de Qt s'y ajoutent : sans elles les boutons et boîtes standard restent en anglais.
set(TETRAVUE_MAINTENEUR "Équipe de l'Outil Tetravue <outil-tetravue@lna.invalid>"
    CACHE STRING "Responsable du paquet Debian (champ Maintainer)")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${TETRAVUE_PAQUET})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "LNA")
set(CPACK_PACKAGE_CONTACT ${TETRAVUE_MAINTENEUR})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "inscription aux concours Tetravue de la LNA")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "inscription aux concours Tetravue de la LNA
 Outil de bureau, en français, pour préparer une inscription aux concours
 Tetravue de la LNA : saisie, choix des quatre photographies, création du
 diaporama, des images préparées et du bordereau, enregistrement de
 l'inscription (.tvx), exportation, paquet ZIP, envoi par FTP et courriel
 d'avis. Comprend aussi tetravue-cli, le même travail sans fenêtre.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n")
# La police Tahoma libre et l'ouverture des documents (aide PDF, diaporama) par le bureau.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wine, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

# Vérification du paquet par la suite de tests : une seule fois, dans la construction normale.
if(TETRAVUE_TESTS AND NOT TETRAVUE_SANITIZE AND NOT TETRAVUE_FUZZ)
    add_test(NAME paquet_debian
        COMMAND sh ${PROJECT_SOURCE_DIR}/tests/verifier_paquet.sh ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
    set_tests_properties(paquet_debian PROPERTIES LABELS paquet TIMEOUT 300)
endif()
