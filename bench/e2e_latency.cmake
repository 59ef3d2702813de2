# Latency of the real program end to end on a real kernel, beside a peer
# on a real Xorg (run it through tests/vm/run-in-vm.sh; scripts/bench-e2e.sh
# does).
pkg_check_modules(PIVREL_BENCH_XCB REQUIRED IMPORTED_TARGET xcb)
add_executable(pivrel_e2e_latency_bench
  ${CMAKE_CURRENT_LIST_DIR}/e2e_latency_bench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RealXorg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../tests/e2e/PivrelRun.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../tests/support/VirtualDevice.cpp
)
target_include_directories(pivrel_e2e_latency_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../tests)
target_compile_definitions(pivrel_e2e_latency_bench PRIVATE PIVREL_BINARY="$<TARGET_FILE:pivrel_scripted>")
target_link_libraries(pivrel_e2e_latency_bench PRIVATE pivrel_test_launch PkgConfig::LIBEVDEV PkgConfig::PIVREL_BENCH_XCB)
add_dependencies(pivrel_e2e_latency_bench pivrel_scripted)

# The relay timer's punctuality, here or in the VM.
add_executable(pivrel_qt_tick_bench ${CMAKE_CURRENT_LIST_DIR}/qt_tick_bench.cpp)
target_link_libraries(pivrel_qt_tick_bench PRIVATE Qt6::Core)
