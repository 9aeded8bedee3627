/*
 * Shared helpers of the command-line tool: they find and create the data folder, load one note by
 * its UUID, decide whether recognition uses the processor only, and write text and JSON to
 * standard output.
 */
#include "cli/cli_support.h"

#include <cstdio>

#include "core/data_paths.h"
#include "core/local_note_store.h"
#include "core/native_error.h"
#include "core/uuid.h"
#include "platform/settings_store.h"

namespace sayloom::cli {

std::filesystem::path dataRoot() {
  std::filesystem::path root = DataPaths::root();
  // The private root is created on every call, so each command that asks for the folder gets one
  // that exists.
  DataPaths::createPrivateRoot(root);
  return root;
}

NativeNote requireNote(const std::string& id) {
  // The id is checked before the store is opened, so a malformed id never reaches the disk.
  if (!uuid::isValid(id)) {
    throw NativeError::message(messages::invalidNoteId);
  }
  LocalNoteStore store(dataRoot());
  std::optional<NativeNote> note = store.load(id);
  if (!note) {
    throw NativeError::message(messages::noteNotFound, {id});
  }
  return std::move(*note);
}

bool cpuOnly(const Invocation& invocation) {
  // The flag is enough on its own; the stored setting is read only when "--cpu" is absent.
  return invocation.has("--cpu") || platform::DesktopSettingsStore().cpuOnly();
}

void printOut(std::string_view text) {
  // The exact byte count is written, and output is flushed each time so it appears at once even
  // when piped.
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void printJson(const nlohmann::json& value) {
  // Indent of 2, non-ASCII text kept as is, and invalid UTF-8 replaced rather than thrown on.
  printOut(value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

}  // namespace sayloom::cli
