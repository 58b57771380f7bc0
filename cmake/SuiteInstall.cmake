# What `cmake --install` puts into the prefix: the programs into bin/, a
# manual page for each into share/man/man1/, VisageFind's desktop entry
# and icons, and the Python module where Debian's python3 finds it
# (lib/python3/dist-packages/). Nothing else: no tests, no benchmarks and no copy of the face
# cascade (the package depends on opencv-data, in whose folder VisageFind
# looks for the cascade when the folder it starts in has none).
#
# Included at the end of the top-level CMakeLists.txt, once every folder
# has defined its targets.

include(GNUInstallDirs)
include(SuiteManPages)

# The programs, as suite_add_program (SuiteTargets.cmake) made them.
get_property(SUITE_PROGRAMS GLOBAL PROPERTY SUITE_PROGRAMS)
install(TARGETS ${SUITE_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(SUITE_PYTHON)
  install(TARGETS visionsuite LIBRARY DESTINATION ${SUITE_PYTHON_INSTALL_DIR})
endif()

# One page per program, from docs/<program in lower case>.md.
foreach(program IN LISTS SUITE_PROGRAMS)
  string(TOLOWER ${program} page_name)
  suite_add_manpage(${program} ${PROJECT_SOURCE_DIR}/docs/${page_name}.md)
  if(SUITE_MANPAGES)
    install(FILES ${SUITE_MAN_DIR}/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()

# Scripts installed as programs, each with its page: scenescore-slurm, a
# scenescore run as a Slurm job array.
install(PROGRAMS ${PROJECT_SOURCE_DIR}/scripts/slurm-score.sh
  DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME scenescore-slurm)
suite_add_manpage(scenescore-slurm ${PROJECT_SOURCE_DIR}/docs/scenescore-slurm.md)
if(SUITE_MANPAGES)
  install(FILES ${SUITE_MAN_DIR}/scenescore-slurm.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

install(FILES ${PROJECT_SOURCE_DIR}/packaging/visagefind.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
get_property(visagefind_icon_files GLOBAL PROPERTY VISAGEFIND_ICON_FILES)
foreach(icon IN LISTS visagefind_icon_files)
  # .../icons/hicolor/SIZE/apps/visagefind.png -> share/icons/hicolor/SIZE/apps/
  file(RELATIVE_PATH relative ${CMAKE_BINARY_DIR}/icons ${icon})
  get_filename_component(folder ${relative} DIRECTORY)
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/${folder})
endforeach()
