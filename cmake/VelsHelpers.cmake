# Small helpers shared by the project's CMake files.

# vels_module_library(<target> <folder>): a static library of every .cpp in <folder>.
function(vels_module_library target folder)
  file(GLOB sources CONFIGURE_DEPENDS "${folder}/*.cpp")
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC "${folder}")
endfunction()

# vels_optimize_for_size(<target>...): -Os in release builds, for code that waits on the user or on Windows
# (windows, painting, registry, the wizards' steps) and so gains nothing from -O2 but size. The code that
# moves the payload's bytes (core/: decompression, CRC, file writes) stays at -O2.
function(vels_optimize_for_size)
  foreach(target ${ARGN})
    target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-Os>)
  endforeach()
endfunction()

# vels_compact_json(<target> <variable> <source.json>): the JSON file without whitespace between its
# tokens (tools/minify_json.py), made in the build folder for the target; its path goes into <variable>.
function(vels_compact_json target variable source)
  get_filename_component(name "${source}" NAME)
  set(output "${CMAKE_CURRENT_BINARY_DIR}/compact/${name}")
  add_custom_command(OUTPUT "${output}"
    COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/tools/minify_json.py" "${source}" "${output}"
    DEPENDS "${source}" "${CMAKE_SOURCE_DIR}/tools/minify_json.py"
    COMMENT "Compacting ${name}" VERBATIM)
  target_sources(${target} PRIVATE "${output}")
  set(${variable} "${output}" PARENT_SCOPE)
endfunction()

# vels_embed_rcdata(<target> <NAME> <file> [<NAME> <file> ...] DEPENDS <targets...>)
# Puts files into the target's executable as RCDATA resources of those names; the executable is
# relinked when one of the files changes.
function(vels_embed_rcdata target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "DEPENDS")
  set(pairs ${arg_UNPARSED_ARGUMENTS})
  set(rc_text "")
  set(files "")
  while(pairs)
    list(POP_FRONT pairs name file)
    string(APPEND rc_text "${name} RCDATA \"${file}\"\n")
    list(APPEND files "${file}")
  endwhile()
  set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}.rcdata.rc")
  file(CONFIGURE OUTPUT "${rc}" CONTENT "${rc_text}")
  set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${files}")
  target_sources(${target} PRIVATE "${rc}")
  if(arg_DEPENDS)
    add_dependencies(${target} ${arg_DEPENDS})
  endif()
endfunction()

# vels_drop_unused_code(<target>...): links the program so that the functions nothing calls are left out
# (tools/drop_unused_code.py says why --gc-sections alone keeps them all). Release builds only, like
# --gc-sections.
function(vels_drop_unused_code)
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Release")
    return()
  endif()
  foreach(target ${ARGN})
    set_target_properties(${target} PROPERTIES
      CXX_LINKER_LAUNCHER "${Python3_EXECUTABLE};${CMAKE_SOURCE_DIR}/tools/drop_unused_code.py")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${CMAKE_SOURCE_DIR}/tools/drop_unused_code.py")
  endforeach()
endfunction()

# vels_stub(<target> <file name>): a stub program for VelsPack: our icon (a publisher's replaces it), the
# programs' manifest and their handler of uncaught exceptions, written as <file name>.exe beside VelsPack
# in ${VELS_KIT_DIR}.
function(vels_stub target name)
  target_sources(${target} PRIVATE "${CMAKE_SOURCE_DIR}/shared/entry/TerminateHandler.cpp")
  set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}.icon.rc")
  set(icon "${CMAKE_SOURCE_DIR}/resources/stub/Vels.ico")
  set(manifest "${CMAKE_SOURCE_DIR}/resources/stub/Vels.manifest")
  file(CONFIGURE OUTPUT "${rc}" CONTENT "1 ICON \"${icon}\"\n1 24 \"${manifest}\"\n")
  set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${icon};${manifest}")
  target_sources(${target} PRIVATE "${rc}")
  set_target_properties(${target} PROPERTIES OUTPUT_NAME "${name}" RUNTIME_OUTPUT_DIRECTORY "${VELS_KIT_DIR}")
  vels_drop_unused_code(${target})
endfunction()
