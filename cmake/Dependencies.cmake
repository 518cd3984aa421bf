# Every third-party library comes from the system (scripts/setup.sh installs the packages).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SDL2 REQUIRED)
find_package(spdlog REQUIRED)
find_package(fmt REQUIRED)
find_package(tomlplusplus REQUIRED)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(OPUS REQUIRED IMPORTED_TARGET opus)
pkg_check_modules(OPUSENC REQUIRED IMPORTED_TARGET libopusenc)

# Dear ImGui's SDL2 and OpenGL 3 back ends ship as sources in the package's documentation.
set(IMGUI_BACKEND_DIR /usr/share/doc/libimgui-dev/examples/backends)
add_library(imgui_backends STATIC
  ${IMGUI_BACKEND_DIR}/imgui_impl_sdl.cpp
  ${IMGUI_BACKEND_DIR}/imgui_impl_opengl3.cpp)
target_include_directories(imgui_backends PUBLIC /usr/include/imgui/backends)
target_link_libraries(imgui_backends PUBLIC PkgConfig::IMGUI SDL2::SDL2)
target_compile_options(imgui_backends PRIVATE -w)
# The OpenGL 3 back end loads GL through libepoxy, the program's one GL loader, instead of the
# minimal loader it bundles (a second loader, and one that indexes past its table).
target_compile_definitions(imgui_backends PRIVATE IMGUI_IMPL_OPENGL_LOADER_CUSTOM)
target_compile_options(imgui_backends PRIVATE -include epoxy/gl.h)
target_link_libraries(imgui_backends PUBLIC PkgConfig::EPOXY)

if(PRISMORA_TESTS)
  find_package(GTest REQUIRED)
endif()
if(PRISMORA_BENCH)
  find_package(benchmark REQUIRED)
endif()
