# Footprint of the real program: start-up time to its main window, resident
# memory and idle CPU, measured from outside on a private Xvfb. Runs here and
# in the test VM (scripts/bench-app.sh does both).
pkg_check_modules(PIVREL_FOOTPRINT_X REQUIRED IMPORTED_TARGET x11 xtst)
add_executable(pivrel_app_footprint_bench
  ${CMAKE_CURRENT_LIST_DIR}/app_footprint_bench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../tests/support/VirtualDevice.cpp
)
target_include_directories(pivrel_app_footprint_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../tests)
target_compile_definitions(pivrel_app_footprint_bench PRIVATE PIVREL_BINARY="$<TARGET_FILE:pivrel>")
target_link_libraries(pivrel_app_footprint_bench PRIVATE
  pivrel_test_launch PkgConfig::PIVREL_FOOTPRINT_X PkgConfig::LIBEVDEV Qt6::Core)
add_dependencies(pivrel_app_footprint_bench pivrel)
