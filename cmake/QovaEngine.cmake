# The engine library: the game code of every subsystem folder.
set(QOVA_ENGINE_DIRS core ui services shell environment battlefield simulation battle
    modelfiles presentation network battleui ai view screens editor)
set(QOVA_ENGINE_SOURCES)
foreach(dir ${QOVA_ENGINE_DIRS})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
  list(APPEND QOVA_ENGINE_SOURCES ${srcs})
endforeach()
# The entry point belongs to the executable, not the library.
list(FILTER QOVA_ENGINE_SOURCES EXCLUDE REGEX "/shell/main\\.cpp$")
list(APPEND QOVA_ENGINE_SOURCES ${PROJECT_SOURCE_DIR}/cmake/engine_anchor.cpp)

add_library(qova_engine STATIC ${QOVA_ENGINE_SOURCES})
target_include_directories(qova_engine PUBLIC ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
# XXH64 for the battle state hash.
target_link_libraries(qova_engine PUBLIC qova_flags qova_platform xxhash)

if(EXISTS ${PROJECT_SOURCE_DIR}/shell/main.cpp)
  add_executable(qova ${PROJECT_SOURCE_DIR}/shell/main.cpp)
  # Classes register themselves with the factory from static initialisers.
  target_link_libraries(qova PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,qova_engine>")
  set_target_properties(qova PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QOVA_GAME_DIR})
endif()

# The cover map's walk is the one computation the demo worlds need that takes
# minutes under the sanitizers; unchecked and optimised it takes seconds, so
# the test build can make their caches too.
if(QOVA_SANITIZE)
  set_source_files_properties(
    ${PROJECT_SOURCE_DIR}/battlefield/cover_map.cpp ${PROJECT_SOURCE_DIR}/battlefield/cover_tally.cpp
    ${PROJECT_SOURCE_DIR}/battlefield/cover_walk.cpp ${PROJECT_SOURCE_DIR}/battlefield/cover_lanes.cpp
    PROPERTIES COMPILE_OPTIONS "-O2;-fno-sanitize=all")
endif()
