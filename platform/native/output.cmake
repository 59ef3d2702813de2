# output: sources and libraries of the native output layer
# (uinput virtual device, XTest, and the choice between them).
pkg_check_modules(PIVREL_OUTPUT_X11 REQUIRED IMPORTED_TARGET x11 xtst)
target_sources(pivrel_platform_native PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/UinputReports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UinputEventSink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/XTestEventSink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OutputChoice.cpp
)
target_link_libraries(pivrel_platform_native PUBLIC PkgConfig::LIBEVDEV PkgConfig::PIVREL_OUTPUT_X11)
