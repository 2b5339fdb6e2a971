# Assembles the folder a static web host serves: the module, the page, its
# icons and manifest, and the service worker that keeps them for offline
# use, stamped with a hash of all of them so that a new build replaces the
# cached copy. Run by the brixo_dist target:
#   cmake -DSOURCE=web/ -DBUILD=build-web/ -DDIST=build-web/dist -DRSVG=rsvg-convert -P dist.cmake
cmake_minimum_required(VERSION 3.20)

set(copied index.html page.js page.css folder.js layout.js manifest.webmanifest)
set(built brixo.js brixo.wasm)
set(icon_sizes 192 512)

file(MAKE_DIRECTORY ${DIST})
# Only the page's own files: anything else left from an older build goes.
file(GLOB old_files LIST_DIRECTORIES true ${DIST}/*)
set(wanted)
foreach(name ${copied} ${built} icon.svg sw.js)
  list(APPEND wanted ${DIST}/${name})
endforeach()
foreach(size ${icon_sizes})
  list(APPEND wanted ${DIST}/icon-${size}.png)
endforeach()
foreach(old ${old_files})
  if(NOT old IN_LIST wanted)
    file(REMOVE_RECURSE ${old})
  endif()
endforeach()

foreach(name ${copied})
  file(COPY_FILE ${SOURCE}/${name} ${DIST}/${name} ONLY_IF_DIFFERENT)
endforeach()
foreach(name ${built})
  file(COPY_FILE ${BUILD}/${name} ${DIST}/${name} ONLY_IF_DIFFERENT)
endforeach()
set(svg ${SOURCE}/../packaging/brixo.svg)
file(COPY_FILE ${svg} ${DIST}/icon.svg ONLY_IF_DIFFERENT)
foreach(size ${icon_sizes})
  set(png ${DIST}/icon-${size}.png)
  if(NOT EXISTS ${png} OR ${svg} IS_NEWER_THAN ${png})
    execute_process(COMMAND ${RSVG} -w ${size} -h ${size} -o ${png} ${svg} RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "rsvg-convert could not draw the ${size} px icon")
    endif()
  endif()
endforeach()

# The build's stamp: the hash of every cached file, in a fixed order.
set(cached ${copied} ${built} icon.svg)
foreach(size ${icon_sizes})
  list(APPEND cached icon-${size}.png)
endforeach()
set(hashes)
foreach(name ${cached})
  file(SHA256 ${DIST}/${name} hash)
  string(APPEND hashes "${name} ${hash}\n")
endforeach()
string(SHA256 BRIXO_BUILD "${hashes}")
string(SUBSTRING ${BRIXO_BUILD} 0 16 BRIXO_BUILD)
list(JOIN cached " " BRIXO_FILES)
configure_file(${SOURCE}/sw.js ${DIST}/sw.js @ONLY)
