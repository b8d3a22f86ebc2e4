# Installs the build into an empty prefix and checks what lands there the way
# a distribution would: the desktop entry, the AppStream metainfo, the theme
# icons at their sizes, the man page, and the programs themselves.
# Takes BUILD_DIR, PREFIX, APP_ID, DESKTOP_FILE_VALIDATE and APPSTREAMCLI.

function(run_checked)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGN}\n${output}")
  endif()
  set(run_output "${output}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${PREFIX})
run_checked(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX})

set(desktop_file ${PREFIX}/share/applications/potential.desktop)
set(metainfo_file ${PREFIX}/share/metainfo/${APP_ID}.metainfo.xml)
foreach(file bin/potential bin/potential-render share/man/man1/potential-render.1)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

# desktop-file-validate exits 0 on warnings; only its hints may remain.
run_checked(${DESKTOP_FILE_VALIDATE} ${desktop_file})
if(run_output MATCHES "error:|warning:")
  message(FATAL_ERROR "desktop-file-validate:\n${run_output}")
endif()
run_checked(${APPSTREAMCLI} validate --no-net --strict ${metainfo_file})
run_checked(${APPSTREAMCLI} validate-tree --no-net --strict ${PREFIX})

# Each theme icon is a PNG of its folder's size: width and height are the
# big-endian words at offsets 16 and 20.
foreach(size 16 32 48 256)
  set(icon ${PREFIX}/share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
  if(NOT EXISTS ${icon})
    message(FATAL_ERROR "no ${size}x${size} icon")
  endif()
  file(READ ${icon} header LIMIT 24 HEX)
  string(SUBSTRING "${header}" 32 16 dimensions)
  math(EXPR expected_side "${size}" OUTPUT_FORMAT HEXADECIMAL)
  string(REGEX REPLACE "^0x" "" expected_side "${expected_side}")
  string(LENGTH "${expected_side}" digits)
  while(digits LESS 8)
    string(PREPEND expected_side "0")
    math(EXPR digits "${digits} + 1")
  endwhile()
  if(NOT dimensions STREQUAL "${expected_side}${expected_side}")
    message(FATAL_ERROR "${icon} is not ${size}x${size}: header ${header}")
  endif()
endforeach()

run_checked(${PREFIX}/bin/potential-render --version)
if(NOT run_output STREQUAL "potential-render 1.0.0.1\n")
  message(FATAL_ERROR "installed potential-render says: ${run_output}")
endif()
