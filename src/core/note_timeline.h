#pragma once
// A note's recording as one continuous run of samples: chunk k starts at k × 8 s whatever the
// other chunks hold, so a missing chunk, or the part of a chunk cut short before the next one, is
// silence of the right length. Reading the timeline is how playback and the waveform see audio.
//
// Threads: a Timeline belongs to one thread at a time (it keeps the chunk it reads open).
//
// Errors: scan throws filesystem_error when the audio folder cannot be listed (chunks::list).
// Reading never throws: a chunk that cannot be opened or read any more gives silence and is
// counted in `unreadable`.
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "core/chunk_files.h"
#include "core/posix_file.h"

namespace sayloom::chunks {

inline constexpr std::int64_t samplesPerChunk = bytesPerChunk / bytesPerSample;  // 128,000

class Timeline {
public:
  struct Piece {
    std::int64_t index = 0;
    std::filesystem::path path;
    std::int64_t samples = 0;  // whole samples in the file
  };

  // The chunk files of `audioFolder` (negative indexes are ignored: they precede the note).
  static Timeline scan(const std::filesystem::path& audioFolder);
  Timeline() = default;
  explicit Timeline(std::vector<Piece> pieces);
  // A copy lists the same chunks and opens its own files when it reads.
  Timeline(const Timeline& other) : Timeline(other.m_pieces) {}
  Timeline& operator=(const Timeline& other) {
    if (this != &other) {
      *this = Timeline(other.m_pieces);
    }
    return *this;
  }
  Timeline(Timeline&&) noexcept = default;
  Timeline& operator=(Timeline&&) noexcept = default;
  ~Timeline() = default;

  const std::vector<Piece>& pieces() const { return m_pieces; }
  // From the start of chunk 0 to the end of the last chunk's samples.
  std::int64_t totalSamples() const { return m_total; }
  // Chunks before the last one that are missing or shorter than 8 s: their gaps play as silence.
  std::vector<std::int64_t> gaps() const;

  // Copies the samples from `from` on into `out` (silence where the timeline has no audio and past
  // its end); returns how many of them lie within the timeline.
  std::size_t read(std::int64_t from, std::span<std::int16_t> out);
  // Chunks that were listed but could not be opened or read while reading (deleted, for example).
  std::int64_t unreadable() const { return m_unreadable; }

private:
  std::vector<Piece> m_pieces;
  std::int64_t m_total = 0;
  std::int64_t m_unreadable = 0;
  std::size_t m_openPiece = SIZE_MAX;
  posix::Descriptor m_file;
  bool m_openFailed = false;
};

// The position in samples of a time in milliseconds on the 16 kHz timeline.
inline constexpr std::int64_t samplesAt(std::int64_t milliseconds) {
  return milliseconds * sampleRate / 1000;
}
inline constexpr std::int64_t millisecondsAt(std::int64_t samples) { return samples * 1000 / sampleRate; }

}  // namespace sayloom::chunks
