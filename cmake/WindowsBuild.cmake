# The Windows build, included by the top-level CMakeLists.txt when the
# target system is Windows: the core, the Windows platform layer, the Win32
# front end and the tests that run under Wine. No Qt, no Linux libraries.

add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
# A self-contained program: no MinGW runtime DLLs beside it.
add_link_options(-static -static-libgcc -static-libstdc++)

add_subdirectory(core)
add_subdirectory(platform/windows)
add_subdirectory(win32)
add_subdirectory(packaging/windows)

if(PIVREL_BUILD_TESTS)
  enable_testing()
  # GoogleTest from Debian's source package, built for the target with its
  # own warning flags.
  set(PIVREL_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to build for Windows")
  get_directory_property(pivrel_saved_options COMPILE_OPTIONS)
  set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${PIVREL_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  set_directory_properties(PROPERTIES COMPILE_OPTIONS "${pivrel_saved_options}")

  add_library(pivrel_platform_fake STATIC platform/fake/ScriptedDevices.cpp platform/fake/RecordingPorts.cpp)
  target_link_libraries(pivrel_platform_fake PUBLIC pivrel_core)

  # One Wine prefix per test run, made fresh by the first test; every test
  # that starts a Windows program uses it.
  set(PIVREL_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  set(PIVREL_WINE_ENVIRONMENT
    "WINEPREFIX=${PIVREL_WINEPREFIX};WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=")
  add_test(NAME windows.wineprefix
           COMMAND ${PROJECT_SOURCE_DIR}/tests/windows/wine-prefix.sh ${PIVREL_WINEPREFIX})
  set_tests_properties(windows.wineprefix PROPERTIES FIXTURES_SETUP wineprefix TIMEOUT 300)

  add_subdirectory(tests/core)
  add_subdirectory(tests/windows)
endif()
