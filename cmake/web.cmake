# The WebAssembly build (-DKALV_WEB=ON, wasm32-wasi through
# cmake/wasi_toolchain.cmake): the engine and the headless player as
# kalv.wasm, a WASI command, and the libraries a page's own entry point links
# with. Its libraries come from scripts/web-deps.sh; the default intro is
# packed by the native build in KALV_HOST_BUILD, whose tools cannot run here.
#
# What a browser or a WASI runtime cannot offer is left out: the SDL display,
# video export, the GTK setup dialog, the X11 desktop, loading libraries, and
# threads. platform/wasi/ holds what stands in for them.

set(KALV_HOST_BUILD ${CMAKE_SOURCE_DIR}/build CACHE PATH "A native build of kalv (packs the default intro)")
if(NOT EXISTS ${KALV_HOST_BUILD}/CMakeCache.txt)
  message(FATAL_ERROR "KALV_WEB needs a native build in ${KALV_HOST_BUILD} (bash scripts/build.sh build), "
                      "or -DKALV_HOST_BUILD=FOLDER")
endif()
if(NOT EXISTS ${KALV_WASI_DEPS}/.built-libzstd)
  message(FATAL_ERROR "KALV_WEB needs the libraries built for wasm: bash scripts/web-deps.sh ${CMAKE_BINARY_DIR}")
endif()

find_package(PNG REQUIRED)
find_package(ZLIB REQUIRED)
find_package(JPEG REQUIRED)
pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)
pkg_check_modules(FFTW3 REQUIRED IMPORTED_TARGET fftw3f)

# WebAssembly SIMD: the pixel loops that have wide versions take their
# SIMD ones (platform/render/simd128_target.h), chosen here at build time;
# browsers and node have run it for years. KALV_WIDE_LOOPS=OFF leaves it out.
if(KALV_WIDE_LOOPS)
  add_compile_options(-msimd128)
endif()

# A WASI command starts with a 64 KiB stack; the engine's deepest paths need
# more.
add_link_options(-Wl,-z,stack-size=1048576)
# The libraries' debug information stays out of kalv.wasm; the function
# names stay in for stack traces.
add_link_options(-Wl,--strip-debug)

kalv_sources(PLATFORM_SOURCES ${PLATFORM_FOLDERS} platform/wasi)
list(APPEND PLATFORM_SOURCES ${CMAKE_SOURCE_DIR}/platform/wasi/setjmp_runtime.c)
# Left out, with a stand-in in platform/wasi/ where the rest calls them.
set(KALV_WEB_LEFT_OUT
  backend/backend_sdl backend/scancodes backend/end_signals export/video_export
  desktop/setup_window_gtk desktop/x11_desktop
  system/library system/worker_thread system/child_process system/open_document
  wasi/working_folder)
foreach(file ${KALV_WEB_LEFT_OUT})
  list(REMOVE_ITEM PLATFORM_SOURCES ${CMAKE_SOURCE_DIR}/platform/${file}.cpp)
endforeach()
add_library(kalv_platform STATIC ${PLATFORM_SOURCES})
target_include_directories(kalv_platform PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(kalv_platform PUBLIC PNG::PNG JPEG::JPEG ZLIB::ZLIB PkgConfig::ZSTD)
# wasi-libc's stand-ins for signal numbers and raise(), and getpid().
target_compile_definitions(kalv_platform PUBLIC _WASI_EMULATED_SIGNAL _WASI_EMULATED_GETPID)
target_link_libraries(kalv_platform PUBLIC wasi-emulated-signal wasi-emulated-getpid)

add_library(kalv_music_files STATIC music/music_pack.cpp music/sid/psid_file.cpp)
target_include_directories(kalv_music_files PUBLIC ${CMAKE_SOURCE_DIR})

add_library(kalv_base STATIC ${BASE_SOURCES})
target_link_libraries(kalv_base PUBLIC kalv_platform)

add_library(kalv_description STATIC ${DESCRIPTION_SOURCES})
target_link_libraries(kalv_description PUBLIC kalv_platform)

add_library(kalv_engine STATIC ${ENGINE_SOURCES})
target_link_libraries(kalv_engine PUBLIC kalv_base kalv_description kalv_platform kalv_music_files PkgConfig::FFTW3)

# The default intro, as the native build packs and embeds it: brought up to
# date there on every build (a no-op when nothing changed) and copied here
# when it differs.
set(KALV_HOST_DEFAULT_DEMO ${KALV_HOST_BUILD}/demos/default_demo_data.cpp)
set(KALV_WEB_DEFAULT_DEMO ${CMAKE_BINARY_DIR}/demos/default_demo_data.cpp)
add_custom_target(kalv_host_default_demo
  COMMAND ${CMAKE_COMMAND} --build ${KALV_HOST_BUILD} --target kalv_default_demo
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${KALV_HOST_DEFAULT_DEMO} ${KALV_WEB_DEFAULT_DEMO}
  BYPRODUCTS ${KALV_WEB_DEFAULT_DEMO}
  COMMENT "Taking the default intro from the native build in ${KALV_HOST_BUILD}"
  VERBATIM)
add_library(kalv_default_demo STATIC ${KALV_WEB_DEFAULT_DEMO})
target_include_directories(kalv_default_demo PUBLIC ${CMAKE_SOURCE_DIR})
add_dependencies(kalv_default_demo kalv_host_default_demo)

# kalv.wasm: the player as a WASI command (scripts/kalv-wasi runs it).
add_executable(kalv shell/main.cpp platform/wasi/working_folder.cpp)
set_target_properties(kalv PROPERTIES SUFFIX .wasm)
target_link_libraries(kalv PRIVATE kalv_engine kalv_default_demo)

# The SIMD pixel loops against the portable ones, as a WASI command
# (scripts/web-test.sh runs it under node).
if(KALV_WIDE_LOOPS)
  add_executable(kalv_wide_loops_check tests/wasm/wide_loops_check.cpp)
  set_target_properties(kalv_wide_loops_check PROPERTIES SUFFIX .wasm)
  target_link_libraries(kalv_wide_loops_check PRIVATE kalv_platform)
endif()

# kalv-page.wasm: the player for a web page (web/), a WASI reactor whose
# entry points the page's script calls (shell/web_page.cpp); the page gives
# it its clock and screenshot downloads as imports from the module "kalv".
add_executable(kalv-page shell/web_page.cpp)
set_target_properties(kalv-page PROPERTIES SUFFIX .wasm)
target_link_libraries(kalv-page PRIVATE kalv_engine kalv_default_demo)
target_link_options(kalv-page PRIVATE -mexec-model=reactor
  -Wl,--allow-undefined-file=${CMAKE_SOURCE_DIR}/web/page_imports.syms)
