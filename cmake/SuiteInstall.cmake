# What `cmake --install` puts into the prefix: the programs into bin/, a
# manual page for each into share/man/man1/, and VisageFind's desktop entry
# and icons. Nothing else: no tests, no benchmarks and no copy of the face
# cascade (the package depends on opencv-data, in whose folder VisageFind
# looks for the cascade when the folder it starts in has none).
#
# Included at the end of the top-level CMakeLists.txt, once every folder
# has defined its targets.

include(GNUInstallDirs)
include(SuiteManPages)

# Every build has these; a program that is missing is a mistake here.
set(SUITE_PROGRAMS scenelearn stillmodel trailsense huepatch overlaymix VisageFind makeclip)
# Installed when the build has them.
set(SUITE_OPTIONAL_PROGRAMS scenescore)

set(SUITE_INSTALLED_PROGRAMS "")
foreach(program IN LISTS SUITE_PROGRAMS SUITE_OPTIONAL_PROGRAMS)
  if(TARGET ${program})
    list(APPEND SUITE_INSTALLED_PROGRAMS ${program})
  elseif(NOT program IN_LIST SUITE_OPTIONAL_PROGRAMS)
    message(FATAL_ERROR "SuiteInstall: there is no program target ${program}")
  endif()
endforeach()
install(TARGETS ${SUITE_INSTALLED_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# One page per program, from docs/<program in lower case>.md.
foreach(program IN LISTS SUITE_INSTALLED_PROGRAMS)
  string(TOLOWER ${program} page_name)
  set(page ${PROJECT_SOURCE_DIR}/docs/${page_name}.md)
  if(EXISTS ${page})
    suite_add_manpage(${program} ${page})
    if(SUITE_MANPAGES)
      install(FILES ${SUITE_MAN_DIR}/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endif()
  elseif(NOT program IN_LIST SUITE_OPTIONAL_PROGRAMS)
    message(FATAL_ERROR "SuiteInstall: ${program} has no page docs/${page_name}.md")
  endif()
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/packaging/visagefind.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
get_property(visagefind_icon_files GLOBAL PROPERTY VISAGEFIND_ICON_FILES)
foreach(icon IN LISTS visagefind_icon_files)
  # .../icons/hicolor/SIZE/apps/visagefind.png -> share/icons/hicolor/SIZE/apps/
  file(RELATIVE_PATH relative ${CMAKE_BINARY_DIR}/icons ${icon})
  get_filename_component(folder ${relative} DIRECTORY)
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/${folder})
endforeach()
