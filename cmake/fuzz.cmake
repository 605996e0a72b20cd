# Initial cache of the fuzz build (cmake -C cmake/fuzz.cmake): clang with
# libFuzzer, AddressSanitizer (LeakSanitizer included) and
# UndefinedBehaviorSanitizer. Only the fuzz targets of tests/fuzz and what
# they need are built (KV_FUZZ). All code is instrumented for coverage; the
# fuzz targets alone link libFuzzer's main.
set(KV_FUZZ ON CACHE BOOL "")
set(CMAKE_C_COMPILER clang CACHE STRING "")
set(CMAKE_CXX_COMPILER clang++ CACHE STRING "")
set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "")
set(KV_FUZZ_SANITIZERS "-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer")
set(CMAKE_C_FLAGS "-fsanitize=fuzzer-no-link ${KV_FUZZ_SANITIZERS}" CACHE STRING "")
set(CMAKE_CXX_FLAGS "-fsanitize=fuzzer-no-link ${KV_FUZZ_SANITIZERS}" CACHE STRING "")
set(CMAKE_EXE_LINKER_FLAGS "${KV_FUZZ_SANITIZERS}" CACHE STRING "")
