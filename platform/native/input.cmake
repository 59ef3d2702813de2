# input: sources and libraries of the native input layer (evdev)
target_sources(pivrel_platform_native PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/EvdevClassify.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EvdevNode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EvdevController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EvdevSystemDevice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EvdevWindowInput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EvdevInput.cpp
)
target_link_libraries(pivrel_platform_native PUBLIC PkgConfig::LIBEVDEV)
