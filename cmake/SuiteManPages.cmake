# Manual pages, made at build time from the docs/ pages with pandoc and a
# filter (packaging/manpage.lua) that puts each page's sections in the
# usual order. The pages go to man/man1/ of the build folder, compressed as
# Debian installs them.

option(SUITE_MANPAGES "Make the manual pages from docs/ (needs pandoc)" ON)
if(SUITE_MANPAGES)
  find_program(SUITE_PANDOC pandoc)
  find_program(SUITE_GZIP gzip)
  if(NOT SUITE_PANDOC OR NOT SUITE_GZIP)
    message(FATAL_ERROR "The manual pages need pandoc and gzip: run scripts/setup.sh, or configure with -DSUITE_MANPAGES=OFF")
  endif()
  add_custom_target(manpages ALL)
endif()
set(SUITE_MAN_DIR ${CMAKE_BINARY_DIR}/man/man1)

# suite_add_manpage(PROGRAM DOCS_PAGE): man/man1/PROGRAM.1.gz from the page.
function(suite_add_manpage program page)
  if(NOT SUITE_MANPAGES)
    return()
  endif()
  set(filter ${PROJECT_SOURCE_DIR}/packaging/manpage.lua)
  set(roff ${SUITE_MAN_DIR}/${program}.1)
  add_custom_command(
    OUTPUT ${roff}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${SUITE_MAN_DIR}
    # markdown-smart: no typographic dashes and quotes, which would turn an
    # option written "--csv" into an en dash and a pasted command into a
    # different one.
    COMMAND ${SUITE_PANDOC} --standalone --from markdown-smart --to man --lua-filter ${filter}
            --metadata title=${program} --metadata section=1
            "--metadata=header:Vision suite" "--metadata=footer:vision-suite ${PROJECT_VERSION}"
            --output ${roff} ${page}
    # -n: no name or time stamp in the archive, so the same page gives the same bytes.
    COMMAND ${SUITE_GZIP} -9nf ${roff}
    DEPENDS ${page} ${filter}
    COMMENT "Manual page ${program}(1)")
  add_custom_target(manpage_${program} DEPENDS ${roff}.gz)
  add_dependencies(manpages manpage_${program})
endfunction()

# Every option in every page comes out with ASCII hyphens.
if(SUITE_MANPAGES AND SUITE_BUILD_TESTS)
  add_test(NAME manpage_option_spelling
    COMMAND ${PROJECT_SOURCE_DIR}/tests/manpages/option_spelling.sh ${SUITE_MAN_DIR} ${PROJECT_SOURCE_DIR}/docs)
endif()
