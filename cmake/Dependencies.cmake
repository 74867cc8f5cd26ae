# Every outside library the project builds against; scripts/setup installs their packages.

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(simdjson 3 REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)
find_package(CURL REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(Boost 1.74 REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Core Gui Svg Widgets DBus Multimedia)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(AVAHI REQUIRED IMPORTED_TARGET avahi-client)
pkg_check_modules(LIBSECCOMP REQUIRED IMPORTED_TARGET libseccomp)
# Qt 6.4 cannot turn on OpenType features; tabular digits are shaped with HarfBuzz directly.
pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
# Finds the nearest installed face for a typeface that is not installed.
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
# Asks X11 window managers to show a window on every virtual desktop.
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
# Draws the QR code of a shared app's link, for a phone's camera.
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
# Local speech recognition for dictation (the US English model comes as pocketsphinx-en-us).
# Debian's pocketsphinx.pc names an include folder that does not exist, which CMake refuses in an
# imported target; the existing folders and the libraries are taken from it instead.
pkg_check_modules(POCKETSPHINX REQUIRED pocketsphinx)
add_library(tarvik_pocketsphinx INTERFACE)
foreach(folder IN LISTS POCKETSPHINX_INCLUDE_DIRS)
  if(EXISTS "${folder}")
    target_include_directories(tarvik_pocketsphinx SYSTEM INTERFACE "${folder}")
  endif()
endforeach()
target_link_libraries(tarvik_pocketsphinx INTERFACE ${POCKETSPHINX_LINK_LIBRARIES})

# Debian ships cpp-httplib compiled (the header only declares); pkg-config gives the library and
# the feature switches it was built with, which the header must see too.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_library(tarvik_httplib INTERFACE)
target_link_libraries(tarvik_httplib INTERFACE PkgConfig::HTTPLIB OpenSSL::SSL OpenSSL::Crypto
                                               Threads::Threads)

if(TARVIK_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(TARVIK_BENCH)
  find_package(benchmark REQUIRED)
endif()
