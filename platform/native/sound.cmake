# sound: sources and libraries of the native sound layer
target_sources(pivrel_platform_native PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CanberraSoundPlayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundSearch.cpp
)
pkg_check_modules(CANBERRA REQUIRED IMPORTED_TARGET libcanberra)
target_link_libraries(pivrel_platform_native PUBLIC PkgConfig::CANBERRA)

# The default radio sounds, generated next to the pivrel executable so that
# the executable-directory search finds them in the build tree.
add_executable(pivrel_make_radio_sounds
  ${PROJECT_SOURCE_DIR}/tools/make_radio_sounds.cpp
  ${PROJECT_SOURCE_DIR}/tools/WavFile.cpp
)
target_include_directories(pivrel_make_radio_sounds PRIVATE ${PROJECT_SOURCE_DIR})
# The same bytes on every machine: no fused multiply-add.
target_compile_options(pivrel_make_radio_sounds PRIVATE -ffp-contract=off)

set(PIVREL_SOUND_OUTPUT_DIR ${CMAKE_BINARY_DIR}/app)
set(PIVREL_DEFAULT_SOUNDS
  ${PIVREL_SOUND_OUTPUT_DIR}/mikestart.wav
  ${PIVREL_SOUND_OUTPUT_DIR}/mikestop.wav
)
add_custom_command(
  OUTPUT ${PIVREL_DEFAULT_SOUNDS}
  COMMAND pivrel_make_radio_sounds ${PIVREL_SOUND_OUTPUT_DIR}
  DEPENDS pivrel_make_radio_sounds
  COMMENT "Generating the default radio sounds"
  VERBATIM
)
add_custom_target(pivrel_sounds ALL DEPENDS ${PIVREL_DEFAULT_SOUNDS})
# Whatever links the sound player gets the sounds too.
add_dependencies(pivrel_platform_native pivrel_sounds)

include(GNUInstallDirs)
install(FILES ${PIVREL_DEFAULT_SOUNDS} DESTINATION ${CMAKE_INSTALL_DATADIR}/pivrel/sounds)
