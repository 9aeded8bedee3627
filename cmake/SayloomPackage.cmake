# The Debian package of the installed tree (`make package`, or `cpack` in the build folder):
# sayloom_<version>_<arch>.deb with the programs, both engines, the desktop files, the copyright
# file and the compressed changelog; its Depends come from dpkg-shlibdeps over every program in it,
# plus the Qt plugins the programs load at run time, which no linker records.
# Included after the install rules; sets SAYLOOM_PACKAGE_FILE_NAME for the package's test.

# The changelog's newest entry names the version being packaged: a release bumps both together.
file(STRINGS "${CMAKE_SOURCE_DIR}/data/changelog" changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^sayloom \\(([^)]+)\\) ")
  message(FATAL_ERROR "data/changelog does not start with a \"sayloom (VERSION) ...\" entry")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "data/changelog's newest entry is ${CMAKE_MATCH_1}, the project is ${PROJECT_VERSION}: "
                      "add an entry for ${PROJECT_VERSION}")
endif()

# The changelog and the manual pages as Debian keeps them: gzip at its best, without a name or time
# stamp in the header, so the same sources make the same package.
set(compressed "")
foreach(document changelog sayloom.1 sayloom-cli.1)
  add_custom_command(
    OUTPUT "${CMAKE_BINARY_DIR}/${document}.gz"
    COMMAND gzip -9 -n -c "${CMAKE_SOURCE_DIR}/data/${document}" > "${CMAKE_BINARY_DIR}/${document}.gz"
    DEPENDS "${CMAKE_SOURCE_DIR}/data/${document}"
    COMMENT "Compressing data/${document}" VERBATIM)
  list(APPEND compressed "${CMAKE_BINARY_DIR}/${document}.gz")
endforeach()
add_custom_target(sayloom_compressed_documents ALL DEPENDS ${compressed})
install(FILES data/copyright "${CMAKE_BINARY_DIR}/changelog.gz" DESTINATION "${CMAKE_INSTALL_DOCDIR}")
install(FILES "${CMAKE_BINARY_DIR}/sayloom.1.gz" "${CMAKE_BINARY_DIR}/sayloom-cli.1.gz"
        DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

find_program(SAYLOOM_DPKG dpkg)
if(SAYLOOM_DPKG)
  execute_process(COMMAND "${SAYLOOM_DPKG}" --print-architecture OUTPUT_VARIABLE package_architecture
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
else()
  set(package_architecture amd64)
endif()
set(SAYLOOM_PACKAGE_FILE_NAME "sayloom_${PROJECT_VERSION}_${package_architecture}.deb")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sayloom)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR Tovik)
set(CPACK_PACKAGE_CONTACT "Tovik <sayloom@tovik.kr>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "speech notes with offline transcription and live captions")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Sayloom records the microphone or the sound the computer plays into\n"
    "notes, keeps the raw audio on the computer and transcribes it offline\n"
    "with the Whisper speech engine (whisper.cpp). The running transcript\n"
    "shows in a studio window and in floating caption windows that can be\n"
    "styled and placed anywhere on the screen.\n"
    "\n"
    "Transcripts can be rebuilt later from the stored audio, and notes export\n"
    "as WAV, text, SRT or WebVTT. The sayloom-cli command lists, records,\n"
    "exports and transcribes notes and sound files from a terminal. The\n"
    "Whisper model is downloaded on first use.")
string(JOIN "" CPACK_DEBIAN_PACKAGE_DESCRIPTION ${CPACK_DEBIAN_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_FILE_NAME "${SAYLOOM_PACKAGE_FILE_NAME}")
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${package_architecture}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The SVG plugins Qt loads by name for the icons (the window system's plugin comes with Qt Gui);
# the sound server and a Hangul font without which nothing records or the Korean texts show as boxes.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio | pipewire-pulse, fonts-noto-cjk | fonts-nanum")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_SAYLOOM_ENGINE_FOLDER "${CMAKE_INSTALL_LIBEXECDIR}/sayloom")
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/SayloomPackageCheck.cmake")
include(CPack)
