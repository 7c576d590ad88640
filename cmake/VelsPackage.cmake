# A package is what one pair of programs is built for: its identity (compiled in), its payload archive,
# licence and logo. vels_package() reads a definition file; vels_add_uninstaller()/vels_add_installer()
# (in uninstaller/ and installer/) build the programs of one package.

# vels_package(<name> DEFINITION <file.json> [EXTRA_FILES <built files...>] [EXTRA_DEPENDS <targets...>])
# Creates the library VelsPackage_<name> (the identity constants) and the target vels_payload_<name>, and
# sets the global properties VELS_PACKAGE_<name>_{PAYLOAD,LICENSE,LOGO}.
function(vels_package name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DEFINITION" "EXTRA_FILES;EXTRA_DEPENDS")
  set(definition "${arg_DEFINITION}")
  get_filename_component(definition_dir "${definition}" DIRECTORY)
  set(out "${CMAKE_BINARY_DIR}/packages/${name}")
  file(MAKE_DIRECTORY "${out}")

  # The identity, as constants. The keys come from the table in shared/PackageKeys.h; the enumerations
  # a key may name are read from the headers beside it.
  file(GLOB shared_headers CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/shared/*.h")
  add_custom_command(
    OUTPUT "${out}/PackageDefinition.cpp"
    COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/tools/package_definition.py" "${definition}"
            "${out}/PackageDefinition.cpp" "${CMAKE_SOURCE_DIR}/shared/PackageKeys.h"
    DEPENDS "${definition}" "${CMAKE_SOURCE_DIR}/tools/package_definition.py" ${shared_headers}
    COMMENT "Package ${name}: ${definition}")
  add_library(VelsPackage_${name} STATIC "${out}/PackageDefinition.cpp")
  target_link_libraries(VelsPackage_${name} PUBLIC InstallerShared)

  # Files named by the definition, relative to it.
  file(READ "${definition}" text)
  foreach(key Payload License Logo)
    string(JSON value ERROR_VARIABLE missing GET "${text}" ${key})
    if(missing)
      message(FATAL_ERROR "The package definition ${definition} names no ${key}")
    endif()
    get_filename_component(path_${key} "${value}" ABSOLUTE BASE_DIR "${definition_dir}")
    if(NOT EXISTS "${path_${key}}")
      message(FATAL_ERROR "${key} of ${definition} not found: ${path_${key}}")
    endif()
  endforeach()

  # The payload archive: every file of the payload folder, plus files this build makes.
  file(GLOB_RECURSE payload_files CONFIGURE_DEPENDS "${path_Payload}/*")
  set(zip "${out}/program.zip")
  add_custom_command(
    OUTPUT "${zip}"
    COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/tools/build_payload.py" "${zip}" "${path_Payload}"
            ${arg_EXTRA_FILES}
    DEPENDS ${payload_files} ${arg_EXTRA_FILES} ${arg_EXTRA_DEPENDS} "${CMAKE_SOURCE_DIR}/tools/build_payload.py"
            "${definition}"
    COMMENT "Payload archive of ${name} from ${path_Payload}")
  add_custom_target(vels_payload_${name} DEPENDS "${zip}")

  set_property(GLOBAL PROPERTY VELS_PACKAGE_${name}_PAYLOAD "${zip}")
  set_property(GLOBAL PROPERTY VELS_PACKAGE_${name}_LICENSE "${path_License}")
  set_property(GLOBAL PROPERTY VELS_PACKAGE_${name}_LOGO "${path_Logo}")
endfunction()
