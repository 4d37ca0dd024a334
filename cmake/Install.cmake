# Where make install puts the programs, their man pages, the manual, the
# tutorial and the example networks, and the packages CPack makes of them: a
# Debian package on Linux, a zip with everything in one folder on Windows.
include(GNUInstallDirs)

if(WIN32)
  # A zip is unpacked anywhere: the programs at its top, the documents beside.
  set(kerno_bin_dir .)
  set(kerno_doc_dir doc)
else()
  set(kerno_bin_dir ${CMAKE_INSTALL_BINDIR})
  set(kerno_doc_dir ${CMAKE_INSTALL_DOCDIR})
endif()

install(TARGETS kerno kernotool RUNTIME DESTINATION ${kerno_bin_dir})
install(FILES docs/manual.md README.md NEWS DESTINATION ${kerno_doc_dir})
# The pictures the manual links to (pictures/NAME.svg), beside it as in docs/.
# The list is the one docs/pictures/make_pictures.sh draws.
set(kerno_manual_pictures
    show_char123.svg sweep_xor.svg sweep_rate_momentum.svg curve_heldout_char123.svg
    xor_diagram.svg xor_surface.svg xor_snapshots.svg xor_surface_snapshots.svg
    char123_grid.svg)
list(TRANSFORM kerno_manual_pictures PREPEND docs/pictures/)
install(FILES ${kerno_manual_pictures} DESTINATION ${kerno_doc_dir}/pictures)
# The tutorial stays beside the networks it walks through. The examples by
# name (cmake/Examples.cmake), never whatever else the folder holds.
install(FILES ${kerno_example_files} DESTINATION ${kerno_doc_dir}/examples)

# The licence: LICENSE itself in the zip; elsewhere the copyright file a
# Debian package must have, in Debian's machine-readable format (the licence
# Debian calls Expat), made from LICENSE so that the terms are written once.
if(WIN32)
  install(FILES LICENSE DESTINATION ${kerno_doc_dir})
else()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in)
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
  string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" licence_holder "${licence}")
  set(licence_holder "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "^.*\n\n(Permission is hereby)" "\\1" licence_terms "${licence}")
  string(STRIP "${licence_terms}" licence_terms)
  string(REPLACE "\n\n" "\n.\n" licence_terms "${licence_terms}")
  string(REPLACE "\n" "\n " licence_terms "${licence_terms}")
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/debian/copyright CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: kerno

Files: *
Copyright: ${licence_holder}
License: Expat
 ${licence_terms}
" @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/debian/copyright DESTINATION ${kerno_doc_dir})
endif()

# The package contact: the Debian package's maintainer and the signature of
# its changelog.
set(KERNO_PACKAGE_CONTACT "The Kerno maintainers <maintainers@kerno.invalid>"
    CACHE STRING "Maintainer of the packages: name <address>")

# Man pages go compressed where a packager expects them (gzip -n: no name or
# time stamp, so the package is reproducible). They are compressed at
# configure time, and configuring runs again when a page changes.
set(kerno_man_pages man/kerno.1 man/kernotool.1)
find_program(KERNO_GZIP gzip)
if(WIN32)
  # Windows has no reader for man pages: the zip carries the manual instead.
elseif(KERNO_GZIP)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${kerno_man_pages})
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/man)
  foreach(page ${kerno_man_pages})
    get_filename_component(page_name ${page} NAME)
    execute_process(COMMAND ${KERNO_GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/${page}
                    OUTPUT_FILE ${PROJECT_BINARY_DIR}/man/${page_name}.gz
                    COMMAND_ERROR_IS_FATAL ANY)
    install(FILES ${PROJECT_BINARY_DIR}/man/${page_name}.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
else()
  install(FILES ${kerno_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# The changelog in Debian's format, compressed the same way (NEWS beside it
# says what each release holds).
if(NOT WIN32)
  configure_file(cmake/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
  if(KERNO_GZIP)
    execute_process(COMMAND ${KERNO_GZIP} -9 -n -c ${PROJECT_BINARY_DIR}/debian/changelog
                    OUTPUT_FILE ${PROJECT_BINARY_DIR}/debian/changelog.gz
                    COMMAND_ERROR_IS_FATAL ANY)
    install(FILES ${PROJECT_BINARY_DIR}/debian/changelog.gz DESTINATION ${kerno_doc_dir})
  else()
    install(FILES ${PROJECT_BINARY_DIR}/debian/changelog DESTINATION ${kerno_doc_dir})
  endif()
endif()

# ---- packages (make package) ----
set(CPACK_PACKAGE_NAME kerno)
set(CPACK_PACKAGE_VENDOR "The Kerno")
set(CPACK_PACKAGE_CONTACT "${KERNO_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "teaching tool: trains a three-layer neural network")
set(CPACK_PACKAGE_DESCRIPTION
    "The Kerno builds a small network of an input, a hidden and an output layer\n\
of sigmoid units from a plain-text definition file, trains it by batch\n\
back-propagation with momentum through a short console dialogue, prints what\n\
the network answers for every example, and saves and reloads its weights.\n\
Its companion kernotool has the subcommands check (how kerno reads a\n\
definition file, every problem with its place), weights (seeded starting\n\
weights), curve (train without the dialogue and plot the learning curve),\n\
export-c (a trained network as a C header), show (the weights and every\n\
example's activations, a network diagram, a decision surface, snapshots of\n\
one run), test (outputs beside targets for held-out examples), sweep (train\n\
from many seeds, and over learning rates and momenta) and trace (one\n\
learning cycle step by step, every number as the program stores it).\n\
The package holds the reference manual, a tutorial and example networks.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x86_64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
