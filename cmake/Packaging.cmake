# Installs the programs' documentation as Debian expects it (man pages and
# the changelog gzipped, the copyright file, the examples) and describes
# the .deb that cpack builds.
include(GNUInstallDirs)

set(ZCHART_CONTACT "zchart developers <developers@zchart.org>")
set(zchart_doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/zchart)

# gzip -n leaves out the name and time stamp, so the package is reproducible.
function(zchart_gzip source output)
  add_custom_command(OUTPUT ${output}
                     COMMAND gzip -9n -c ${source} > ${output}
                     DEPENDS ${source} VERBATIM)
endfunction()

# Each name is a page in docs/, installed as section 1.
function(zchart_install_man_pages)
  foreach(page ${ARGN})
    set(compressed ${PROJECT_BINARY_DIR}/${page}.1.gz)
    zchart_gzip(${PROJECT_SOURCE_DIR}/docs/${page}.1 ${compressed})
    add_custom_target(zchart_man_page_${page} ALL DEPENDS ${compressed})
    install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
endfunction()

set(zchart_changelog ${PROJECT_BINARY_DIR}/changelog.gz)
zchart_gzip(${PROJECT_SOURCE_DIR}/packaging/changelog ${zchart_changelog})
add_custom_target(zchart_changelog ALL DEPENDS ${zchart_changelog})
install(FILES ${zchart_changelog} ${PROJECT_SOURCE_DIR}/packaging/copyright
        DESTINATION ${zchart_doc_dir})
install(FILES ${PROJECT_SOURCE_DIR}/examples/example.dat ${PROJECT_SOURCE_DIR}/examples/rlc_sweep.dat
              ${PROJECT_SOURCE_DIR}/examples/coax_spiral.dat ${PROJECT_SOURCE_DIR}/examples/rlc_sweep.s1p
              ${PROJECT_SOURCE_DIR}/examples/lc_lowpass.s2p ${PROJECT_SOURCE_DIR}/examples/patch_antenna.s1p
        DESTINATION ${zchart_doc_dir}/examples)

set(CPACK_PACKAGE_NAME zchart)
set(CPACK_PACKAGE_VENDOR "zchart developers")
set(CPACK_PACKAGE_CONTACT "${ZCHART_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "zchart reads impedances from a text data file and writes an HP-GL plot of a\nSmith chart: the chart frame, a legend of eight pens, and one mark per\nimpedance at the place of its reflection coefficient.\nzchart-svg draws a plot as an SVG picture, as a pen plotter would draw it;\nzchart-touchstone turns Touchstone (.sNp) files into zchart data files.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS hp2xx)
set(CPACK_STRIP_FILES ON)
include(CPack)
