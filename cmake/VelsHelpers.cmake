# Small helpers shared by the project's CMake files.

# vels_module_library(<target> <folder>): a static library of every .cpp in <folder>.
function(vels_module_library target folder)
  file(GLOB sources CONFIGURE_DEPENDS "${folder}/*.cpp")
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC "${folder}")
endfunction()
