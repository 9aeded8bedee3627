// notes list, notes show: the notes of the data folder as text or JSON.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/error_text.h"
#include "cli/cli_support.h"
#include "cli/cli_text.h"
#include "cli/commands.h"
#include "core/chunk_files.h"
#include "core/data_paths.h"
#include "core/iso_date.h"
#include "core/local_note_store.h"
#include "core/recording_lock.h"
#include "core/transcript_export.h"

namespace sayloom::cli {

namespace {

// "녹음 중" while the application records the note, otherwise whether it was completed.
std::string state(const NativeNote& note, bool recording) {
  // While the recording lock is held, the note shows as being recorded, whatever its stored
  // completed flag says.
  if (recording) {
    return utf8(Cli::tr("녹음 중"));
  }
  return utf8(note.completed ? Cli::tr("완료") : Cli::tr("미완료"));
}

// Chunk count and byte total of one note's stored audio; both stay zero when the note has no audio
// folder.
struct AudioSummary {
  std::size_t chunks = 0;
  std::uint64_t bytes = 0;
};

AudioSummary audioOf(const std::string& id) {
  const std::filesystem::path folder = DataPaths::audioDirectory(id, dataRoot());
  std::error_code error;
  // A missing folder, or one whose check fails (the error code is set instead of a throw), gives
  // an empty summary rather than an error.
  if (!std::filesystem::exists(folder, error)) {
    return {};
  }
  const std::vector<chunks::ChunkFile> files = chunks::list(folder);
  return {files.size(), chunks::totalBytes(files)};
}

}  // namespace

QCoro::Task<void> notesList(const Invocation& invocation) {
  const std::filesystem::path root = dataRoot();
  const NoteListing listing = LocalNoteStore(root).list();
  nlohmann::json warnings = nlohmann::json::array();
  // Every store warning goes to standard error at once, in text and JSON mode alike, and is also
  // kept for the JSON document's "warnings" array.
  for (const NativeError& warning : listing.warnings) {
    const std::string text = utf8(warningText(warning));
    std::fprintf(stderr, "%s\n", text.c_str());
    warnings.push_back(text);
  }

  if (invocation.has("--json")) {
    nlohmann::json notes = nlohmann::json::array();
    for (const NativeNote& note : listing.notes) {
      // "recording" asks the recording lock for each note now, so it tells whether the application
      // is recording into it at this moment.
      notes.push_back({{"id", note.id},
                       {"title", note.title},
                       {"createdAt", formatIsoDate(note.createdAt)},
                       {"language", note.language},
                       {"source", note.source},
                       {"durationSeconds", note.durationSeconds},
                       {"completed", note.completed},
                       {"segmentCount", note.segments.size()},
                       {"recording", RecordingLock::isHeld(root, note.id)}});
    }
    printJson({{"notes", std::move(notes)}, {"warnings", std::move(warnings)}});
    co_return;
  }

  std::string out;
  for (const NativeNote& note : listing.notes) {
    // One tab-separated line per note: id, creation time, duration, state and title, with the
    // title last.
    out += note.id + '\t' + formatIsoDate(note.createdAt) + '\t' + duration(note.durationSeconds) + '\t' +
           state(note, RecordingLock::isHeld(root, note.id)) + '\t' + note.title + '\n';
  }
  printOut(out);
}

QCoro::Task<void> notesShow(const Invocation& invocation) {
  // parse has already checked the operand count, so at(0) is there; requireNote throws for an
  // invalid id or a note it cannot find or read.
  const NativeNote note = requireNote(invocation.operands.at(0));
  const AudioSummary audio = audioOf(note.id);
  // The audio length comes from the stored chunks' byte count, apart from the note's own
  // durationSeconds; the text output shows both.
  const double audioSeconds = chunks::seconds(audio.bytes);
  const bool recording = RecordingLock::isHeld(dataRoot(), note.id);

  if (invocation.has("--json")) {
    printJson({{"note", note},
               {"audio", {{"chunks", audio.chunks}, {"bytes", audio.bytes}, {"seconds", audioSeconds}}},
               {"recording", recording}});
    co_return;
  }
  std::string out;
  out += "ID: " + note.id + "\n";
  const auto line = [&out](const QString& label, const std::string& value) {
    out += utf8(label) + ": " + value + "\n";
  };
  line(Cli::tr("만든 시각"), formatIsoDate(note.createdAt));
  line(Cli::tr("언어"), note.language);
  line(Cli::tr("소스"), note.source);
  line(Cli::tr("길이"), duration(note.durationSeconds));
  line(Cli::tr("상태"), state(note, recording));
  line(Cli::tr("오디오"),
       utf8(Cli::tr("%1개 조각, %2").arg(audio.chunks).arg(QString::fromStdString(duration(audioSeconds)))));
  line(Cli::tr("구간"), utf8(Cli::tr("%1개").arg(note.segments.size())));
  // The transcript follows the labelled fields after a blank line.
  out += "\n" + transcriptText(note) + "\n";
  printOut(out);
}

}  // namespace sayloom::cli
