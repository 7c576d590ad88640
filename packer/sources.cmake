# The sources of VelsPack, shared by its Windows build (packer/CMakeLists.txt) and its Linux build
# (packer/native/CMakeLists.txt). The core is plain C++ and zlib; only Platform.cpp knows the system.
file(GLOB VELS_PACKER_CORE_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/core/*.cpp")
list(APPEND VELS_PACKER_CORE_SOURCES "${CMAKE_CURRENT_LIST_DIR}/../shared/PackageValues.cpp")
set(VELS_PACKER_MAIN_SOURCES "${CMAKE_CURRENT_LIST_DIR}/VelsPack.cpp" "${CMAKE_CURRENT_LIST_DIR}/Platform.cpp")
set(VELS_PACKER_INCLUDES "${CMAKE_CURRENT_LIST_DIR}/core" "${CMAKE_CURRENT_LIST_DIR}"
    "${CMAKE_CURRENT_LIST_DIR}/../shared" "${CMAKE_CURRENT_LIST_DIR}/../core")
