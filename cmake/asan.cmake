# Initial cache of the sanitized build (cmake -C cmake/asan.cmake): the
# native build's sources and settings, compiled and linked with
# AddressSanitizer (LeakSanitizer included) and UndefinedBehaviorSanitizer.
# Undefined behaviour is not recovered from: the first report ends the
# program, as an address report does.
set(KV_SANITIZE_FLAGS "-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer")
set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "")
set(CMAKE_C_FLAGS "${KV_SANITIZE_FLAGS}" CACHE STRING "")
set(CMAKE_CXX_FLAGS "${KV_SANITIZE_FLAGS}" CACHE STRING "")
set(CMAKE_EXE_LINKER_FLAGS "${KV_SANITIZE_FLAGS}" CACHE STRING "")
set(CMAKE_SHARED_LINKER_FLAGS "${KV_SANITIZE_FLAGS}" CACHE STRING "")
