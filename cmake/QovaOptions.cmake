# Compiler flags shared by every target of the project.
add_library(qova_flags INTERFACE)
target_compile_options(qova_flags INTERFACE
  -Wall -Wextra
  # Lock-step play needs bit-identical float results on both machines.
  -ffp-contract=off -fno-fast-math)
if(QOVA_SANITIZE)
  # Optimised with debug information whatever the build type: battles and
  # cover computations run in the tests, and -O0 under the sanitizers is
  # several times slower. These come after the build type's own -O and -g
  # and win. Line tables are all the sanitizers' stack traces read (files,
  # lines, inlined calls); full debug information makes every compile and
  # link slower and the test programs larger.
  target_compile_options(qova_flags INTERFACE
    -O1 -gline-tables-only -fno-optimize-sibling-calls
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(qova_flags INTERFACE -fsanitize=address,undefined)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # Coverage hooks so fuzz targets can link against the libraries.
    target_compile_options(qova_flags INTERFACE -fsanitize=fuzzer-no-link)
  endif()
endif()

# A program loads only the shared libraries it calls: the tools the build
# runs hundreds of times would otherwise load FFmpeg's and SDL's hundred-odd
# libraries each time without using them.
target_link_options(qova_flags INTERFACE -Wl,--as-needed)

# LLVM's linker where clang has it: the sanitizer builds link some fifty
# programs of the whole engine with debug information, each three times
# faster than with the system linker.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld QOVA_HAVE_LLD)
  if(QOVA_HAVE_LLD)
    target_link_options(qova_flags INTERFACE -fuse-ld=lld)
    # QOVA_JOBS=N (scripts/jobs.sh) holds the build to N jobs; lld would
    # take every core for each link.
    if(DEFINED ENV{QOVA_JOBS})
      target_link_options(qova_flags INTERFACE -Wl,--threads=1)
    endif()
  endif()
endif()

# Fuzz targets are built only where libFuzzer exists (clang test builds).
if(QOVA_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(QOVA_FUZZ ON)
else()
  set(QOVA_FUZZ OFF)
endif()

# Adds a platform layer library from the sources of one folder.
function(qova_platform_library name)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/platform)
  target_link_libraries(${name} PUBLIC qova_flags)
endfunction()
