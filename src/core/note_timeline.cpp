// The note's audio timeline: chunk files placed at their index's start, silence in between.
#include "core/note_timeline.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sayloom::chunks {

// Keeps only files whose name yields an index that is non-negative and small enough that index ×
// samplesPerChunk cannot overflow int64. A piece's length is the file size divided by
// bytesPerSample, so a trailing partial sample is dropped. Sorting is left to the constructor.
Timeline Timeline::scan(const std::filesystem::path& audioFolder) {
  std::vector<Piece> pieces;
  for (const ChunkFile& file : list(audioFolder)) {
    const std::optional<std::int64_t> index = indexOf(file.path);
    if (!index || *index < 0 || *index > (INT64_MAX / bytesPerChunk)) {
      continue;
    }
    pieces.push_back({*index, file.path, static_cast<std::int64_t>(file.size / bytesPerSample)});
  }
  return Timeline(std::move(pieces));
}

// Sorting by index is what lets read use lower_bound. The total is the furthest end of any piece,
// not a sum: chunk 2 holding 500 samples gives 2 × 128,000 + 500 = 256,500 whatever precedes it.
Timeline::Timeline(std::vector<Piece> pieces) : m_pieces(std::move(pieces)) {
  std::ranges::sort(m_pieces, {}, &Piece::index);
  for (const Piece& piece : m_pieces) {
    m_total = std::max(m_total, piece.index * samplesPerChunk + piece.samples);
  }
}

// `expected` is the next index that should appear. Pieces 0 (full), 2 (short) and 3 (last) give
// {1, 2}: 1 for the missing chunk, 2 for the short one; the last piece is never reported as short.
std::vector<std::int64_t> Timeline::gaps() const {
  std::vector<std::int64_t> found;
  std::int64_t expected = 0;
  for (std::size_t i = 0; i < m_pieces.size(); ++i) {
    const Piece& piece = m_pieces[i];
    for (; expected < piece.index; ++expected) {
      found.push_back(expected);
    }
    const bool last = i + 1 == m_pieces.size();
    if (!last && piece.samples < samplesPerChunk) {
      found.push_back(piece.index);
    }
    expected = piece.index + 1;
  }
  return found;
}

std::size_t Timeline::read(std::int64_t from, std::span<std::int16_t> out) {
  if (from < 0 || from >= m_total) {
    std::ranges::fill(out, std::int16_t{0});
    return 0;
  }
  // Everything in `out` past the timeline's end is zeroed up front, so the loop only fills the
  // first `within` samples.
  const std::size_t within = static_cast<std::size_t>(std::min<std::int64_t>(m_total - from, out.size()));
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(within), out.end(), std::int16_t{0});
  std::size_t done = 0;
  while (done < within) {
    const std::int64_t at = from + static_cast<std::int64_t>(done);
    const std::int64_t index = at / samplesPerChunk;
    const std::int64_t offset = at % samplesPerChunk;
    // Each pass stops at a chunk boundary: from = 127,990 with 20 samples wanted reads 10 from
    // chunk 0 at offset 127,990, then 10 from chunk 1 at offset 0.
    const std::size_t span =
        static_cast<std::size_t>(std::min<std::int64_t>(samplesPerChunk - offset, within - done));
    const auto it = std::ranges::lower_bound(m_pieces, index, {}, &Piece::index);
    if (it == m_pieces.end() || it->index != index || offset >= it->samples) {
      std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(done), span, std::int16_t{0});
      done += span;  // silence: no chunk here, or past a short chunk's end
      continue;
    }
    const std::size_t piece = static_cast<std::size_t>(it - m_pieces.begin());
    // Only the descriptor of the last piece read stays open, so consecutive reads in one chunk
    // open its file once. A failed open is counted once and then gives silence until another piece
    // is reached.
    if (piece != m_openPiece) {
      m_file = posix::Descriptor();
      m_openPiece = piece;
      m_openFailed = false;
      try {
        m_file = posix::openForReading(it->path, "cannot open file", posix::noSizeLimit, false);
      } catch (const std::exception&) {
        m_openFailed = true;
        ++m_unreadable;
      }
    }
    const std::size_t count = std::min<std::size_t>(span, static_cast<std::size_t>(it->samples - offset));
    // Past a short chunk's end, up to the next chunk's start.
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(done + count),
              out.begin() + static_cast<std::ptrdiff_t>(done + span), std::int16_t{0});
    if (m_openFailed) {
      std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(done), count, std::int16_t{0});
    } else {
      auto* bytes = reinterpret_cast<char*>(out.data() + done);
      std::size_t got = 0;
      const std::size_t want = count * bytesPerSample;
      while (got < want) {
        const ssize_t n =
            ::pread(m_file.get(), bytes + got, want - got,
                    static_cast<off_t>(offset * bytesPerSample + static_cast<std::int64_t>(got)));
        if (n < 0 && errno == EINTR) {
          continue;
        }
        if (n <= 0) {
          std::memset(bytes + got, 0, want - got);  // cut short since the listing: silence
          if (n < 0) {
            m_openFailed = true;
            ++m_unreadable;
          }
          break;
        }
        got += static_cast<std::size_t>(n);
      }
    }
    done += span;
  }
  return within;
}

}  // namespace sayloom::chunks
