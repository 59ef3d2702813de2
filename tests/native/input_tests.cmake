# input: tests of the native input layer

# Classification, ordering and the layer over directories without devices.
target_sources(pivrel_native_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/EvdevClassifyTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EvdevInputTest.cpp
)

# Virtual devices read through /dev/input (run in the test VM). The relay
# test records its output with the recording sink.
target_sources(pivrel_kernel_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/EvdevKernelTest.cpp
)
target_link_libraries(pivrel_kernel_tests PRIVATE pivrel_platform_fake)
