# sound: tests of the native sound layer

# The search and the player without a sound server: no devices needed.
target_sources(pivrel_native_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SoundSearchTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CanberraSoundPlayerTest.cpp
)

# Playback through a private PipeWire stack with a null sink, recorded back.
# It runs in the directory where the build puts pivrel and its sounds, so the
# player's default search finds them there.
add_executable(pivrel_sound_playback_tests
  ${CMAKE_CURRENT_LIST_DIR}/SoundPlaybackTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/support/AudioStack.cpp
  ${PROJECT_SOURCE_DIR}/tools/WavFile.cpp
)
target_include_directories(pivrel_sound_playback_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(pivrel_sound_playback_tests PRIVATE pivrel_platform_native pivrel_test_launch GTest::gtest_main)
add_test(NAME pivrel_sound_playback_tests COMMAND pivrel_sound_playback_tests
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/app)
set_tests_properties(pivrel_sound_playback_tests PROPERTIES TIMEOUT 180)

# The default sounds in resources/sounds are what the generator makes.
foreach(sound mikestart.wav mikestop.wav)
  add_test(NAME pivrel_default_sound_${sound}_matches_generator
    COMMAND ${CMAKE_COMMAND} -E compare_files
      ${CMAKE_BINARY_DIR}/app/${sound} ${PROJECT_SOURCE_DIR}/resources/sounds/${sound})
endforeach()
