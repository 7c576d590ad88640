# Installers of packages, made by VelsPack as any publisher makes them: a definition and its payload
# folder in, an installer out. The build uses the Linux build of VelsPack (packer/) and the two stubs.

# vels_package(<name> DEFINITION <file.json> INSTALLER <installer.exe> [UNINSTALLER <uninstaller.exe>]
#              [PAYLOAD_FILES <files this build makes...>] [DEPENDS <targets...>])
# Target vels_package_<name> writes INSTALLER (and, when given, the packed uninstaller it carries). With
# PAYLOAD_FILES the payload folder is assembled first, as a publisher's build would: the definition's
# folder and those files in build/packages/<name>/payload, packed through a copy of the definition that
# names that folder (its other files made absolute).
function(vels_package name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DEFINITION;INSTALLER;UNINSTALLER" "PAYLOAD_FILES;DEPENDS")
  set(out "${CMAKE_BINARY_DIR}/packages/${name}")
  set(definition "${arg_DEFINITION}")
  get_filename_component(definition_dir "${definition}" DIRECTORY)
  file(READ "${definition}" text)
  set(inputs "${definition}")
  set(payload_source "")
  foreach(key Payload License Logo Icon)
    string(JSON value ERROR_VARIABLE absent GET "${text}" ${key})
    if(absent OR value STREQUAL "")
      continue()  # VelsPack names what is missing
    endif()
    get_filename_component(path "${value}" ABSOLUTE BASE_DIR "${definition_dir}")
    if(key STREQUAL "Payload")
      set(payload_source "${path}")
      file(GLOB_RECURSE payload_files CONFIGURE_DEPENDS "${path}/*")
      list(APPEND inputs ${payload_files})
    else()
      list(APPEND inputs "${path}")
    endif()
    if(arg_PAYLOAD_FILES)
      if(key STREQUAL "Payload")
        set(path "${out}/payload")
      endif()
      string(JSON text SET "${text}" ${key} "\"${path}\"")
    endif()
  endforeach()

  if(arg_PAYLOAD_FILES)
    # Written only when it changes, so that an unchanged package is not packed again.
    set(old "")
    if(EXISTS "${out}/package.json")
      file(READ "${out}/package.json" old)
    endif()
    if(NOT old STREQUAL text)
      file(WRITE "${out}/package.json" "${text}")
    endif()
    add_custom_command(
      OUTPUT "${out}/payload.stamp"
      COMMAND ${CMAKE_COMMAND} -E rm -rf "${out}/payload"
      COMMAND ${CMAKE_COMMAND} -E copy_directory "${payload_source}" "${out}/payload"
      COMMAND ${CMAKE_COMMAND} -E copy ${arg_PAYLOAD_FILES} "${out}/payload/"
      COMMAND ${CMAKE_COMMAND} -E touch "${out}/payload.stamp"
      DEPENDS ${inputs} ${arg_PAYLOAD_FILES} ${arg_DEPENDS}
      COMMENT "Payload folder of ${name}")
    set(packed "${out}/package.json")
    list(APPEND inputs "${out}/payload.stamp")
  else()
    set(packed "${definition}")
  endif()

  set(outputs "${arg_INSTALLER}")
  set(uninstaller_args "")
  if(arg_UNINSTALLER)
    list(APPEND outputs "${arg_UNINSTALLER}")
    set(uninstaller_args --uninstaller "${arg_UNINSTALLER}")
  endif()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND "${VELS_PACK}" "${packed}" -o "${arg_INSTALLER}" ${uninstaller_args} --stubs "${VELS_KIT_DIR}"
    DEPENDS ${inputs} "${VELS_PACK}" VelsPackNative VelsInstaller VelsUninstaller ${arg_DEPENDS}
    COMMENT "VelsPack: ${name}"
    VERBATIM)
  add_custom_target(vels_package_${name} ALL DEPENDS ${outputs})
endfunction()
