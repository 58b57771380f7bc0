# The Debian package `vision-suite`, made by CPack's DEB generator from what
# SuiteInstall.cmake installs (scripts/package.sh builds it). On top of the
# install it carries the two files every Debian package has in
# share/doc/vision-suite/: the copyright and the changelog. Those belong to
# the install component "debian", which a plain `cmake --install` leaves out.

include(GNUInstallDirs)

set(SUITE_PACKAGE_MAINTAINER "Vision suite maintainers <maintainers@users.noreply.c-seed-69cb1373.example>"
    CACHE STRING "The Maintainer field of the Debian package")

set(suite_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/vision-suite)
set(suite_changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(
  OUTPUT ${suite_changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/changelog ${CMAKE_BINARY_DIR}/packaging/changelog
  COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/packaging/changelog
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  COMMENT "Compressing the package's changelog")
add_custom_target(package_changelog ALL DEPENDS ${suite_changelog})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${suite_changelog}
        DESTINATION ${suite_doc_dir} COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vision-suite)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The programs' component and the package's own files, in one package.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};${PROJECT_NAME};Unspecified;/"
    "${CMAKE_BINARY_DIR};${PROJECT_NAME};debian;/")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SUITE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Found by no library look-up: VisageFind's face cascade, its dialog font,
# and Qt's translations, without which its file dialog and message boxes
# speak English.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "opencv-data, fonts-nanum, qttranslations5-l10n")
# The Python module: built for one minor version of Debian's python3, and
# it hands out numpy arrays.
if(SUITE_PYTHON)
  math(EXPR suite_python_next_minor "${Python_VERSION_MINOR} + 1")
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS
         ", python3 (>= ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}),"
         " python3 (<< ${Python_VERSION_MAJOR}.${suite_python_next_minor}), python3-numpy")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "classic computer-vision methods to watch and tune live")
# The extended description; CPack puts the summary line above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Six small programs on OpenCV for watching classic methods work on a
camera, a video or your own pictures: scenelearn compares two background
models side by side with live tuning, stillmodel shows an average
background model's foreground, trailsense tracks motion with motion
templates, huepatch finds a picture's colours by histogram back
projection, overlaymix blends a region of two pictures, and the dialog
program VisageFind circles frontal faces. makeclip writes synthetic demo
clips, and scenescore scores the background models against hand-labelled
ground truth. The Python module visionsuite gives the models, the tracker,
the back projection, the blend, the face finder and the scorer on numpy
arrays.")

include(CPack)
