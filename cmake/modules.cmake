# The libraries of src/: static by default; with SOLKAVER_SHARED_MODULES
# shared, and linked with --no-undefined so that each must find every symbol
# it uses in the libraries it names.
option(SOLKAVER_SHARED_MODULES "Build each folder of src/ as a shared library linked with --no-undefined" OFF)

function(solkaver_library target)
  if(SOLKAVER_SHARED_MODULES)
    add_library(${target} SHARED ${ARGN})
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  else()
    add_library(${target} STATIC ${ARGN})
  endif()
endfunction()

# The library of one folder, src/NAME, linking the folders below it (DEPS).
function(solkaver_module name)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${name}/*.cpp)
  solkaver_library(solkaver_${name} ${sources})
  target_link_libraries(solkaver_${name} PUBLIC ${M_DEPS})
endfunction()
