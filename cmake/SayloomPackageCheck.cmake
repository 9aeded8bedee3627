# Run by CPack on the staged tree before it packs it: a package without both engines would install
# programs that cannot recognise speech (whisper-cli's install rule is optional for `cmake --install`).
foreach(engine whisper-cli sayloom-engine)
  set(path "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_SAYLOOM_ENGINE_FOLDER}/${engine}")
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "The package would have no ${engine}: build it first (scripts/build-engine.sh "
                        "BUILD/Helpers/whisper-cli, or make setup)")
  endif()
endforeach()
