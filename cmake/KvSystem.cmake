# kv_system: the compile rules every piece of system code follows, in both
# builds: no exceptions, no RTTI, warnings as errors. In the native build it
# also puts our platform headers in front, so <windows.h> resolves to them,
# and links the platform layer.
add_library(kv_system INTERFACE)
target_compile_options(kv_system INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti>
  -Wall -Wextra -Werror)
target_include_directories(kv_system INTERFACE ${CMAKE_SOURCE_DIR})
if(KV_WIN32)
  target_compile_definitions(kv_system INTERFACE WIN32_LEAN_AND_MEAN)
  # The Windows programs are downloaded with every setup: their own code is
  # compiled for size. Its speed does not show: the time goes to zlib (a
  # library of its own) and to Windows.
  target_compile_options(kv_system INTERFACE -Os)
  # And kept small: every function and datum in a section of its own, so
  # that the programs' link drops what they do not call (-Wl,--gc-sections,
  # kv_small_program); no unwind tables, since nothing is unwound (the
  # debugger reads the frames from the debug information); the C runtime's
  # own printf family (msvcrt) rather than mingw-w64's C99 copy of it, which
  # brings its floating-point formatting along. msvcrt's formats lack %zu and
  # %lld: the compiler checks every format against msvcrt's and -Werror
  # stops the build at one it does not know. The C++ runtime's headers turn
  # mingw-w64's printf on for whatever includes <stdio.h> after them, so
  # <stdio.h> comes first. The COM identifiers a program uses are defined
  # where they are used (INITGUID), each in a section of its own, rather
  # than taken from the uuid library, whose one object holds thousands.
  target_compile_options(kv_system INTERFACE -ffunction-sections -fdata-sections
    -fno-asynchronous-unwind-tables -fno-unwind-tables
    "SHELL:$<$<COMPILE_LANGUAGE:CXX>:-include stdio.h>")
  target_compile_definitions(kv_system INTERFACE __USE_MINGW_ANSI_STDIO=0 INITGUID)
endif()

# kv_small_program(TARGET): a program as it is shipped. In the win32 build
# the link drops unused sections, and after the link the debug information
# moves to TARGET.exe.debug beside the program, which is stripped and names
# that file (gdb finds it there by that name and checksum).
function(kv_small_program target)
  if(NOT KV_WIN32)
    return()
  endif()
  target_link_options(${target} PRIVATE -Wl,--gc-sections)
  set(objcopy ${CMAKE_OBJCOPY})
  if(NOT objcopy)
    set(objcopy i686-w64-mingw32-objcopy)
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${objcopy} --only-keep-debug $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.debug
    COMMAND ${objcopy} --strip-all --add-gnu-debuglink=$<TARGET_FILE:${target}>.debug $<TARGET_FILE:${target}>
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    COMMENT "Stripping ${target}, its debug information beside it"
    VERBATIM)
endfunction()

# kv_system_library(NAME SOURCES...): a static library of system code.
function(kv_system_library name)
  add_library(${name} STATIC ${ARGN})
  target_link_libraries(${name} PUBLIC kv_system)
endfunction()
