# The explorer page as served, in ${POTENTIAL_SERVED_WEB_DIR} and installed
# from there: the modules and the style sheet minified, a brotli copy
# beside every text file (the server sends it where the browser takes br,
# and gzips the rest itself), and the README's explorer section as a page
# of its own, which the help links to. The sources in web/ stay the files
# the node tests import and what `--web web` serves as they are.
#
# esbuild minifies each module alone (no bundling): imports and exports keep
# their names and paths, only what is inside a module is renamed. No source
# maps: they would add a comment to every file the browser loads, and the
# plain modules are one `--web` away.
find_program(POTENTIAL_ESBUILD esbuild PATHS /usr/bin NO_DEFAULT_PATH)
find_program(POTENTIAL_BROTLI brotli PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT POTENTIAL_ESBUILD)
  message(WARNING "No esbuild (Debian's esbuild): the page is served as written, unminified")
endif()
if(NOT POTENTIAL_BROTLI)
  message(STATUS "No brotli: the page's files are sent gzipped only")
endif()

set(web_source ${PROJECT_SOURCE_DIR}/web)
set(web_served ${POTENTIAL_SERVED_WEB_DIR})
# Every file of the page, new ones included without a word here.
file(GLOB web_scripts CONFIGURE_DEPENDS RELATIVE ${web_source} ${web_source}/*.js)
file(GLOB web_styles CONFIGURE_DEPENDS RELATIVE ${web_source} ${web_source}/*.css)
file(GLOB web_copied CONFIGURE_DEPENDS RELATIVE ${web_source} ${web_source}/*.html ${web_source}/*.json)

set(web_files)
foreach(name IN LISTS web_scripts web_styles)
  if(NOT POTENTIAL_ESBUILD)
    list(APPEND web_copied ${name})
    continue()
  endif()
  if(name MATCHES "\\.js$")
    set(format --format=esm)
  else()
    set(format)
  endif()
  add_custom_command(OUTPUT ${web_served}/${name}
    COMMAND ${POTENTIAL_ESBUILD} ${web_source}/${name} --minify ${format} --log-level=warning
      --outfile=${web_served}/${name}
    DEPENDS ${web_source}/${name}
    COMMENT "Minifying web/${name}" VERBATIM)
  list(APPEND web_files ${web_served}/${name})
endforeach()
foreach(name IN LISTS web_copied)
  add_custom_command(OUTPUT ${web_served}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${web_source}/${name} ${web_served}/${name}
    DEPENDS ${web_source}/${name} VERBATIM)
  list(APPEND web_files ${web_served}/${name})
endforeach()

# The README's section on the explorer, rendered by python3-markdown, with
# the screenshots it shows; links to files that are not served become text.
set(readme_anchor exploring-in-a-browser-potential-serve)
set(readme_images docs/explorer-desktop.png docs/explorer-phone.png)
set(readme_page ${web_served}/readme.html)
execute_process(COMMAND /usr/bin/python3 -c "import markdown" RESULT_VARIABLE markdown_missing
  OUTPUT_QUIET ERROR_QUIET)
if(markdown_missing)
  message(WARNING "No python3-markdown: the help's link to the README's explorer section is not served")
else()
  set(image_files)
  foreach(image IN LISTS readme_images)
    add_custom_command(OUTPUT ${web_served}/${image}
      COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${image} ${web_served}/${image}
      DEPENDS ${PROJECT_SOURCE_DIR}/${image} VERBATIM)
    list(APPEND image_files ${web_served}/${image})
  endforeach()
  add_custom_command(OUTPUT ${readme_page}
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/readme_page.py ${PROJECT_SOURCE_DIR}/README.md
      ${readme_anchor} ${readme_page} ${readme_images}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/readme_page.py ${PROJECT_SOURCE_DIR}/README.md
    COMMENT "Writing the README's explorer section as web/readme.html" VERBATIM)
  list(APPEND web_files ${readme_page})
  install(FILES ${image_files} DESTINATION ${POTENTIAL_WEB_INSTALL_DIR}/docs)
endif()

# Brotli at its best, once at build time, for the text the page loads;
# gzip is the server's own. The copy gets its own time (not the file's, cut
# to whole seconds): the server sends only a copy at least as new as its file.
set(web_packed)
if(POTENTIAL_BROTLI)
  foreach(file IN LISTS web_files)
    if(NOT file MATCHES "\\.(js|css|html)$")
      continue()
    endif()
    add_custom_command(OUTPUT ${file}.br
      COMMAND ${POTENTIAL_BROTLI} --best --force --no-copy-stat --output=${file}.br ${file}
      DEPENDS ${file} VERBATIM)
    list(APPEND web_packed ${file}.br)
  endforeach()
endif()

add_custom_target(potential_served_page ALL DEPENDS ${web_files} ${web_packed} ${image_files})
install(FILES ${web_files} ${web_packed} DESTINATION ${POTENTIAL_WEB_INSTALL_DIR})
