# Compiler settings shared by every target.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # Precompiled headers need the sloppiness settings or ccache never hits; the base folder lets
  # checkouts in different folders share one cache.
  set(launcher env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
endif()

# Unity (jumbo) builds: each target's sources are compiled in batches of a few files included into
# one unit, so headers are parsed and templates instantiated once per batch rather than per file.
# The README's contributing section says what this asks of a source file.
set(CMAKE_UNITY_BUILD ${TARVIK_UNITY_BUILD})
set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)

add_library(tarvik_warnings INTERFACE)
target_compile_options(tarvik_warnings INTERFACE -Wall -Wextra -Wpedantic -Werror)

add_library(tarvik_sanitizers INTERFACE)
if(TARVIK_FUZZ)
  # Coverage for libFuzzer in every library the targets reach; the targets add the fuzzer's main.
  target_compile_options(tarvik_sanitizers INTERFACE -fsanitize=fuzzer-no-link)
endif()
# The sanitizers change what GCC inlines, and GCC 12 then reports moves of empty optionals as reads
# of uninitialised strings; the ordinary build keeps that warning.
if(TARVIK_SANITIZE STREQUAL "thread")
  # Under ThreadSanitizer GCC 12 also takes the stop token's own release of its state for a use after
  # it is freed, and says of Boost.Asio's fences that the sanitizer does not see them: a race it then
  # reports inside Asio is to be read with that in mind.
  target_compile_options(tarvik_sanitizers INTERFACE -fsanitize=thread -fno-omit-frame-pointer
                         $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized -Wno-use-after-free -Wno-tsan>)
  target_link_options(tarvik_sanitizers INTERFACE -fsanitize=thread)
elseif(TARVIK_SANITIZE)
  target_compile_options(tarvik_sanitizers INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined
    $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
  target_link_options(tarvik_sanitizers INTERFACE -fsanitize=address,undefined)
endif()

# The standard headers nearly every file of ours includes; precompiled once per target. The JSON
# library is among them because every record's source file includes it, and it is slow to parse.
set(TARVIK_PCH_HEADERS
  <algorithm> <chrono> <cstdint> <functional> <map> <memory> <mutex> <optional>
  <stdexcept> <string> <string_view> <unordered_map> <utility> <variant> <vector>
  <nlohmann/json.hpp>)

# Tests are compiled for build time rather than speed: -O1 costs far less to compile than -O2 and
# runs the tests nearly as fast; Debug builds keep -O0 so that a failing test can be stepped through.
add_library(tarvik_test_flags INTERFACE)
target_compile_options(tarvik_test_flags INTERFACE $<$<NOT:$<CONFIG:Debug>>:-O1>)
