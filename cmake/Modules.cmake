# One static library per module folder. Sources are found by globbing so that adding a file
# needs no build-file edit; a module without sources yet is an interface library.

function(tarvik_module name)
  cmake_parse_arguments(ARG "" "" "PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} tarvik_sanitizers
                                  PRIVATE ${ARG_PRIVATE_DEPS} tarvik_warnings)
    target_precompile_headers(${name} PRIVATE ${TARVIK_PCH_HEADERS})
    # Qt's keyword macros ("signals", "slots", "emit") would rewrite ordinary names of our code
    # wherever a Qt header comes before it in a unity batch; nothing here uses them.
    target_compile_definitions(${name} PUBLIC QT_NO_KEYWORDS)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_DEPS} tarvik_sanitizers)
    target_compile_definitions(${name} INTERFACE QT_NO_KEYWORDS)
  endif()
endfunction()

# An executable built from the module folder's main.cpp, once that file exists.
function(tarvik_executable name module)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
    add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
    target_link_libraries(${name} PRIVATE ${module} ${ARGN} tarvik_warnings)
  endif()
endfunction()

# One GoogleTest executable per module, from every .cpp under tests/<module>/.
# A TestMain.cpp in that folder replaces GoogleTest's own main (for Qt-based modules).
function(tarvik_module_tests module)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/${module}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target ${module}Tests)
  add_executable(${target} ${sources})
  list(FILTER sources INCLUDE REGEX "/TestMain\\.cpp$")
  if(sources)
    set(gtest_main GTest::gtest GTest::gmock)
  else()
    set(gtest_main GTest::gtest_main GTest::gmock)
  endif()
  target_link_libraries(${target} PRIVATE ${module} tarvik_test_support ${gtest_main} ${ARGN}
                                  tarvik_warnings tarvik_test_flags)
  target_precompile_headers(${target} PRIVATE ${TARVIK_PCH_HEADERS} <gtest/gtest.h>)
  # Fixture files are read from the checkout, wherever the build folder lies.
  target_compile_definitions(${target} PRIVATE TARVIK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               TIMEOUT 120)
endfunction()
