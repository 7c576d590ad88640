# DLLs of the programs come from System32 only (see shared/entry/ProgramEntry.cpp).
#
# The programs import directly only DLLs that Windows loads from System32 whatever the program's folder
# holds (KnownDLLs: kernel32, advapi32, msvcrt). Every other system library they link is delay-loaded:
# for each name below, a delay-import library of the same name (lib<name>.a) is made from mingw-w64's
# import library, and the programs' link puts that folder first on the library path, so the libraries'
# plain "-l<name>" resolves to it and no code or CMake file of the layers below changes. A library that
# a layer starts to link later must be added here (tests/e2e/test_planting.py fails until it is) and,
# unless it is a KnownDLL, planted there.
#
# The KnownDLLs among them (user32, gdi32, shell32, ole32, oleaut32, shlwapi) are delay-loaded for
# speed: a silent run that never shows a window never loads user32 and gdi32, and the uninstaller's
# first process, which only hands its work to a copy, loads none of them; each costs a process about 10-20 ms under Wine. A delay-loaded
# function's address changes once it is bound, so code must never keep one to compare with later.
set(VELS_DELAYED_DLLS comctl32 dwmapi gdiplus msimg32 oleacc propsys uxtheme ole32 oleaut32 shell32 shlwapi user32 gdi32)

find_program(VELS_DLLTOOL NAMES ${TOOLCHAIN_PREFIX}-dlltool x86_64-w64-mingw32-dlltool REQUIRED)
find_program(VELS_NM NAMES ${TOOLCHAIN_PREFIX}-nm x86_64-w64-mingw32-nm REQUIRED)
find_program(VELS_AR NAMES ${TOOLCHAIN_PREFIX}-ar x86_64-w64-mingw32-ar REQUIRED)

set(VELS_DELAYLIB_DIR "${CMAKE_BINARY_DIR}/delayimp")
set(delay_libraries "")
foreach(name IN LISTS VELS_DELAYED_DLLS)
  find_library(VELS_IMPORT_LIB_${name} NAMES ${name} REQUIRED NO_CACHE)
  set(output "${VELS_DELAYLIB_DIR}/lib${name}.a")
  add_custom_command(OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${VELS_DELAYLIB_DIR}"
    COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/tools/make_delay_import_lib.py"
      --nm "${VELS_NM}" --ar "${VELS_AR}" --dlltool "${VELS_DLLTOOL}"
      --import-lib "${VELS_IMPORT_LIB_${name}}" --dll ${name}.dll --output "${output}"
    DEPENDS "${VELS_IMPORT_LIB_${name}}" "${CMAKE_SOURCE_DIR}/tools/make_delay_import_lib.py"
    COMMENT "Delay-import library for ${name}.dll"
    VERBATIM)
  list(APPEND delay_libraries "${output}")
endforeach()
add_custom_target(vels_delay_imports DEPENDS ${delay_libraries})
set(VELS_DELAY_LIBRARIES ${delay_libraries} CACHE INTERNAL "")

# vels_delay_load(<target>): every library of VELS_DELAYED_DLLS is delay-loaded into the target, whose
# failure to load ends the program with a message (shared/entry/DelayLoadFailure.cpp).
function(vels_delay_load target)
  target_sources(${target} PRIVATE "${CMAKE_SOURCE_DIR}/shared/entry/DelayLoadFailure.cpp"
                                   "${CMAKE_SOURCE_DIR}/shared/entry/StartFailure.cpp")
  target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}/shared/entry")
  target_link_options(${target} PRIVATE "-L${VELS_DELAYLIB_DIR}")
  add_dependencies(${target} vels_delay_imports)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${VELS_DELAY_LIBRARIES})
endfunction()

# vels_system_dlls_only(<target>): the program's entry narrows the DLL search to System32 before the
# runtime starts (shared/entry/ProgramEntry.cpp), and its libraries are delay-loaded as above.
function(vels_system_dlls_only target)
  vels_delay_load(${target})
  target_sources(${target} PRIVATE "${CMAKE_SOURCE_DIR}/shared/entry/ProgramEntry.cpp")
  target_link_options(${target} PRIVATE -Wl,--entry,VelsProgramEntry)
endfunction()
