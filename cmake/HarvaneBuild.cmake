# What every Harvane target shares: warnings, hardening, sanitizers, and
# harvane_library() for the libraries of the subsystem folders.

if(HARVANE_SANITIZE)
  # Everything, the libraries included, so that a fault is caught where it
  # happens; any undefined behaviour stops the program.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Warnings apply to our own targets only (Qt's headers are system headers).
add_library(harvane_warnings INTERFACE)
if(MSVC)
  target_compile_options(harvane_warnings INTERFACE /W4 /permissive- /utf-8)
  if(HARVANE_WERROR)
    target_compile_options(harvane_warnings INTERFACE /WX)
  endif()
else()
  target_compile_options(harvane_warnings INTERFACE -Wall -Wextra -Wpedantic)
  if(HARVANE_WERROR)
    target_compile_options(harvane_warnings INTERFACE -Werror)
  endif()
  # The hardening a distribution expects of a program that reads bytes from
  # devices and files: checked buffer functions in optimised builds, stack
  # protection, and relocations made read-only before main().
  target_compile_options(harvane_warnings INTERFACE -fstack-protector-strong
    $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2>)
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    target_link_options(harvane_warnings INTERFACE LINKER:-z,relro LINKER:-z,now)
  endif()
endif()
target_compile_definitions(harvane_warnings INTERFACE
  QT_NO_KEYWORDS HARVANE_VERSION="${PROJECT_VERSION}")

# harvane_library(NAME SOURCES ... LINKS ...): one layer of a subsystem
# folder (its core, render/ or ui/), a static library whose headers are
# included by their path from the top of the tree ("data/ui/CVelmoraView.h").
# LINKS are the libraries it uses, public so that a user of a layer gets
# everything below it.
function(harvane_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE harvane_warnings)
  # The fuzz build instruments every library (tests/fuzz).
  set_property(GLOBAL APPEND PROPERTY HARVANE_LIBRARIES ${name})
endfunction()
