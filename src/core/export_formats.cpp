/*
 * Keeps one static table that describes each export format and finds entries in it by export
 * format or by subtitle format. Each entry pairs the format's names, file suffix and dialog filter
 * with a writer function. The transcript and subtitle writers build text from the note and write
 * it through AtomicFile, while the audio writer passes the chunk folder to exportAudio. `describe`
 * and `exportFormat` search the table in order and throw std::invalid_argument when no entry
 * matches.
 */
#include "core/export_formats.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "core/atomic_file.h"
#include "core/audio_export.h"
#include "core/transcript_export.h"

namespace sayloom {

namespace {

// The whole transcript is built in memory and replaces the destination in one atomic write.
void writeTranscript(const ExportSource& source, const std::filesystem::path& destination) {
  AtomicFile::writeBytes(transcriptText(source.note), destination);
}

void writeAudio(const ExportSource& source, const std::filesystem::path& destination) {
  exportAudio(source.audioFolder, destination);
}

// The format is a template parameter, so each instantiation is a plain function that fits the
// table's `write` pointer.
template <SubtitleFormat format>
void writeSubtitles(const ExportSource& source, const std::filesystem::path& destination) {
  AtomicFile::writeBytes(subtitles::text(source.note.segments, format), destination);
}

}  // namespace

// Built on first use, so that no static initialiser elsewhere can see it before it is made.
std::span<const ExportFormatDescription> exportFormats() {
  // A function-local static is initialised once, on the first call, even under concurrent calls.
  // to_array deduces the entry count from the list.
  static const auto formats = std::to_array<ExportFormatDescription>({
      {ExportFormat::transcript, "transcript", SAYLOOM_TR_NOOP("sayloom::messages", "대본"), "txt",
       "Text (*.txt)", false, std::nullopt, writeTranscript},
      {ExportFormat::audio, "audio", SAYLOOM_TR_NOOP("sayloom::messages", "오디오 내보내기"), "wav",
       "WAV (*.wav)", true, std::nullopt, writeAudio},
      {ExportFormat::srt, "srt", SAYLOOM_TR_NOOP("sayloom::messages", "SRT 자막"),
       subtitles::extension(SubtitleFormat::srt), "SubRip (*.srt)", false, SubtitleFormat::srt,
       writeSubtitles<SubtitleFormat::srt>},
      {ExportFormat::webVtt, "vtt", SAYLOOM_TR_NOOP("sayloom::messages", "WebVTT 자막"),
       subtitles::extension(SubtitleFormat::webVtt), "WebVTT (*.vtt)", false, SubtitleFormat::webVtt,
       writeSubtitles<SubtitleFormat::webVtt>},
  });
  return formats;
}

const ExportFormatDescription& describe(ExportFormat format) {
  const auto formats = exportFormats();
  const auto found = std::ranges::find(formats, format, &ExportFormatDescription::format);
  if (found == formats.end()) {
    throw std::invalid_argument("unknown export format");
  }
  return *found;
}

ExportFormat exportFormat(SubtitleFormat format) {
  const auto formats = exportFormats();
  // The search compares against optional(format), so the transcript and audio entries, which hold
  // no subtitle format, never match.
  const auto found = std::ranges::find(formats, std::optional(format), &ExportFormatDescription::subtitles);
  if (found == formats.end()) {
    throw std::invalid_argument("unknown subtitle format");
  }
  return found->format;
}

}  // namespace sayloom
