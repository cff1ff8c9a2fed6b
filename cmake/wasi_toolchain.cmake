# Cross-compiles for WebAssembly (wasm32-wasi) with Debian's clang-16, lld-16,
# wasi-libc and libc++ for wasm32:
#   cmake -S . -B build-web -G Ninja -DKALV_WEB=ON
# (KALV_WEB=ON picks this file when no other toolchain is given.)
#
# The sysroot is a folder in the build tree that holds only links to the wasi
# include and lib folders: --sysroot=/usr would also put glibc's and the host
# libraries' headers on the search path, where they silently win.
# CMake 3.25 has no WASI platform; Generic means static libraries only.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(KALV_WASI_TRIPLE wasm32-wasi)

if(NOT KALV_WASI_SYSROOT)
  set(KALV_WASI_SYSROOT ${CMAKE_BINARY_DIR}/wasi-sysroot)
endif()
set(KALV_WASI_SYSROOT ${KALV_WASI_SYSROOT} CACHE PATH "Sysroot with only the wasi include and lib folders")
# The libraries cross-built by scripts/web-deps.sh.
if(NOT KALV_WASI_DEPS)
  set(KALV_WASI_DEPS ${CMAKE_BINARY_DIR}/deps/prefix)
endif()
set(KALV_WASI_DEPS ${KALV_WASI_DEPS} CACHE PATH "Prefix of the dependencies built for wasm")
# The compiler checks run in projects of their own: they get the same folders.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KALV_WASI_SYSROOT KALV_WASI_DEPS)
if(NOT EXISTS ${KALV_WASI_SYSROOT}/include/${KALV_WASI_TRIPLE})
  file(MAKE_DIRECTORY ${KALV_WASI_SYSROOT}/include ${KALV_WASI_SYSROOT}/lib)
  file(CREATE_LINK /usr/include/${KALV_WASI_TRIPLE} ${KALV_WASI_SYSROOT}/include/${KALV_WASI_TRIPLE} SYMBOLIC)
  file(CREATE_LINK /usr/lib/${KALV_WASI_TRIPLE} ${KALV_WASI_SYSROOT}/lib/${KALV_WASI_TRIPLE} SYMBOLIC)
endif()

find_program(KALV_WASI_CLANG NAMES clang-16 REQUIRED)
find_program(KALV_WASI_CLANGXX NAMES clang++-16 REQUIRED)
find_program(KALV_WASI_AR NAMES llvm-ar-16 REQUIRED)
find_program(KALV_WASI_RANLIB NAMES llvm-ranlib-16 REQUIRED)
set(CMAKE_C_COMPILER ${KALV_WASI_CLANG})
set(CMAKE_CXX_COMPILER ${KALV_WASI_CLANGXX})
set(CMAKE_AR ${KALV_WASI_AR} CACHE FILEPATH "")
set(CMAKE_RANLIB ${KALV_WASI_RANLIB} CACHE FILEPATH "")
set(CMAKE_C_COMPILER_TARGET ${KALV_WASI_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${KALV_WASI_TRIPLE})
set(CMAKE_SYSROOT ${KALV_WASI_SYSROOT})

# libc++'s headers are not where clang looks for them in this sysroot.
# setjmp.h comes from platform/wasi/include (wasi-libc has none); setjmp and
# longjmp are lowered to WebAssembly exceptions, which the C++ code does not
# use otherwise (-fno-exceptions: the wasm C++ runtime has no unwinder).
# Floating-point contraction stays off so that the results match the native
# build's bit for bit.
get_filename_component(KALV_WASI_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(KALV_WASI_FLAGS "-isystem ${KALV_WASI_SOURCE_DIR}/platform/wasi/include -mexception-handling -mllvm -wasm-enable-sjlj -ffp-contract=off -Wno-unused-command-line-argument")
set(CMAKE_C_FLAGS_INIT "${KALV_WASI_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "-isystem ${KALV_WASI_SYSROOT}/include/${KALV_WASI_TRIPLE}/c++/v1 ${KALV_WASI_FLAGS} -fno-exceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-mexception-handling")

set(CMAKE_EXECUTABLE_SUFFIX ".wasm")
set(CMAKE_FIND_ROOT_PATH ${KALV_WASI_SYSROOT} ${KALV_WASI_DEPS})
set(ENV{PKG_CONFIG_LIBDIR} ${KALV_WASI_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
