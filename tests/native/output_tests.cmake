# output: tests of the native output layer

# Pure mappings and the choice where nothing is usable: no devices needed.
target_sources(pivrel_native_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/UinputReportsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OutputChoiceTest.cpp
)

# The virtual device read back through evdev (run in the test VM).
target_sources(pivrel_kernel_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/UinputEventSinkTest.cpp
)
target_link_libraries(pivrel_kernel_tests PRIVATE pivrel_platform_fake)

# XTest against a private Xvfb server that the tests start and stop; the
# events are observed through XInput2 raw events.
pkg_check_modules(PIVREL_OUTPUT_XI REQUIRED IMPORTED_TARGET xi)
add_executable(pivrel_xtest_tests
  ${CMAKE_CURRENT_LIST_DIR}/XTestEventSinkTest.cpp
)
target_include_directories(pivrel_xtest_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(pivrel_xtest_tests PRIVATE
  pivrel_platform_native pivrel_relay pivrel_test_launch PkgConfig::PIVREL_OUTPUT_XI GTest::gtest_main)
add_test(NAME pivrel_xtest_tests COMMAND pivrel_xtest_tests)
# Starting Xvfb takes about a second; anything near this means a hang.
set_tests_properties(pivrel_xtest_tests PROPERTIES TIMEOUT 120)
