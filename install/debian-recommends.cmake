# Read by cpack (CPACK_PROJECT_CONFIG_FILE): sets the package's Recommends to
# the packages of the shared libraries that the viewer needs and the builders
# do not, as dpkg-shlibdeps finds them. The viewer is appended to each
# builder, where dpkg-shlibdeps cannot see it.
cmake_policy(VERSION 3.25)

function(kv_shlibdeps files out)
  set(args)
  foreach(file ${files})
    list(APPEND args -e${file})
  endforeach()
  execute_process(COMMAND dpkg-shlibdeps -O ${args}
                  WORKING_DIRECTORY ${KV_SHLIBDEPS_DIR}
                  OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE failed)
  if(failed OR NOT text MATCHES "shlibs:Depends=([^\n]*)")
    message(FATAL_ERROR "dpkg-shlibdeps failed on ${files}: ${errors}")
  endif()
  string(REPLACE ", " ";" relations "${CMAKE_MATCH_1}")
  set(${out} "${relations}" PARENT_SCOPE)
endfunction()

kv_shlibdeps("${KV_VIEWER_FILE}" viewer)
kv_shlibdeps("${KV_BUILDER_FILES}" builders)
set(builder_packages)
foreach(relation ${builders})
  string(REGEX MATCH "^[^ (]+" name "${relation}")
  list(APPEND builder_packages ${name})
endforeach()
set(recommends)
foreach(relation ${viewer})
  string(REGEX MATCH "^[^ (]+" name "${relation}")
  if(NOT name IN_LIST builder_packages)
    list(APPEND recommends "${relation}")
  endif()
endforeach()
# The viewer hands web links to sensible-browser and its kin.
list(APPEND recommends sensible-utils)
list(JOIN recommends ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS)
