# Builds for the web: WebAssembly with WASI, by Debian's clang with
# wasi-libc and libc++ for wasm32 (packages clang-14, lld-14, llvm-14,
# wasi-libc, libc++-14-dev-wasm32, libc++abi-14-dev-wasm32,
# libclang-rt-14-dev-wasm32).

set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)

find_program(TESTQUEUE_CLANG NAMES clang++-14 clang++ REQUIRED)
set(CMAKE_CXX_COMPILER ${TESTQUEUE_CLANG})
# GNU ar cannot index WebAssembly objects: LLVM's archiver can. Forced, so
# that a build folder configured before LLVM was installed takes it too.
find_program(TESTQUEUE_LLVM_AR NAMES llvm-ar-14 llvm-ar REQUIRED)
find_program(TESTQUEUE_LLVM_RANLIB NAMES llvm-ranlib-14 llvm-ranlib REQUIRED)
set(CMAKE_AR ${TESTQUEUE_LLVM_AR} CACHE FILEPATH "Archiver" FORCE)
set(CMAKE_RANLIB ${TESTQUEUE_LLVM_RANLIB} CACHE FILEPATH "Archive indexer" FORCE)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_EXECUTABLE_SUFFIX .wasm)
# libc++ for wasm32 is built without exceptions.
set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
