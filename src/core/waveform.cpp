// The waveform overview of a note and its cache file.
#include "core/waveform.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>

#include "core/atomic_file.h"
#include "core/chunk_files.h"
#include "core/note_timeline.h"
#include "core/posix_file.h"

namespace sayloom::waveform {

namespace {

// The first eight bytes of every cache file; decode rejects bytes that do not start with them
// before it checks anything else.
constexpr char magic[8] = {'S', 'L', 'W', 'A', 'V', 'E', '0', '1'};
// Far above the cache of any note a person records (a day of audio is under 2 MiB).
constexpr std::uintmax_t maxCacheBytes = std::uintmax_t{64} << 20;

// 64-bit FNV-1a with its standard offset basis and prime: each byte is XORed in, then the hash is
// multiplied. encode hashes everything before the trailer, and decode recomputes the hash over all
// but the last 8 bytes.
std::uint64_t fnv1a(const char* data, std::size_t size) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= static_cast<unsigned char>(data[i]);
    hash *= 1099511628211ULL;
  }
  return hash;
}

// Appends the raw bytes of `value`. Reader::get copies them back with the same memcpy, so encode
// and decode must use the same field types in the same order.
template <typename T>
void put(std::string& out, T value) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  out.append(bytes, sizeof(T));
}

// A cursor over `bytes`. get fails without moving when fewer than sizeof(T) bytes remain. `at`
// only grows by successful reads, so bytes.size() - at never underflows.
struct Reader {
  const std::string& bytes;
  std::size_t at = 0;
  template <typename T>
  bool get(T& value) {
    if (bytes.size() - at < sizeof(T)) {
      return false;
    }
    std::memcpy(&value, bytes.data() + at, sizeof(T));
    at += sizeof(T);
    return true;
  }
};

// The loudest |sample| of `count` samples. Whole bins go through a loop of a fixed length over the
// highest and the lowest sample, which the compiler turns into vector instructions.
template <std::size_t count>
std::uint16_t peakOfBin(const std::int16_t* samples) {
  // Both start at 0, so a bin of only negative samples still yields |low| and a bin of zeros
  // yields 0.
  std::int16_t high = 0;
  std::int16_t low = 0;
  for (std::size_t i = 0; i < count; ++i) {
    high = samples[i] > high ? samples[i] : high;
    low = samples[i] < low ? samples[i] : low;
  }
  // Negating in int keeps -32768 representable: a bin holding -32768 and 5 gives max(5, 32768) =
  // 32768, which still fits uint16.
  return static_cast<std::uint16_t>(std::max<int>(high, -static_cast<int>(low)));
}

// Only a full bin takes the fixed-length path. The shorter last bin of a piece takes the general
// loop, where abs on int handles -32768 the same way.
std::uint16_t peakOf(std::span<const std::int16_t> samples) {
  if (samples.size() == static_cast<std::size_t>(samplesPerBin)) {
    return peakOfBin<static_cast<std::size_t>(samplesPerBin)>(samples.data());
  }
  int peak = 0;
  for (const std::int16_t s : samples) {
    peak = std::max(peak, std::abs(static_cast<int>(s)));
  }
  return static_cast<std::uint16_t>(peak);
}

}  // namespace

// Skips chunk files with no index or a negative one. lstat reports a link's own time, and a failed
// lstat records the chunk with time 0 so its size still counts.
Stamp stamp(const std::filesystem::path& audioFolder) {
  Stamp out;
  for (const chunks::ChunkFile& file : chunks::list(audioFolder)) {
    const std::optional<std::int64_t> index = chunks::indexOf(file.path);
    if (!index || *index < 0) {
      continue;
    }
    struct stat info {};
    std::int64_t modified = 0;
    if (::lstat(file.path.c_str(), &info) == 0) {
      modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    }
    out.push_back({*index, file.size, modified});
  }
  return out;
}

// One bin per 1600 samples, rounded up: 4000 samples give (4000 + 1599) / 1600 = 3 bins. Bins that
// no piece fills stay 0, that is silence.
Overview build(const std::filesystem::path& audioFolder) {
  chunks::Timeline timeline = chunks::Timeline::scan(audioFolder);
  Overview overview;
  overview.totalSamples = timeline.totalSamples();
  overview.peaks.assign(static_cast<std::size_t>((overview.totalSamples + samplesPerBin - 1) / samplesPerBin),
                        0);
  // Whole chunks at a time: a chunk is a whole number of bins, so a bin never spans two chunks.
  static_assert(chunks::samplesPerChunk % samplesPerBin == 0);
  std::vector<std::int16_t> buffer(static_cast<std::size_t>(chunks::samplesPerChunk));
  for (const chunks::Timeline::Piece& piece : timeline.pieces()) {
    const std::int64_t start = piece.index * chunks::samplesPerChunk;
    const std::size_t count = timeline.read(
        start,
        std::span(buffer).first(static_cast<std::size_t>(std::min(piece.samples, chunks::samplesPerChunk))));
    // `count` may fall short of the piece. The last bin then takes the remainder: with count 4000,
    // the bins start at 0, 1600 and 3200 and hold 1600, 1600 and 800 samples.
    for (std::size_t at = 0; at < count; at += samplesPerBin) {
      const std::size_t n = std::min<std::size_t>(samplesPerBin, count - at);
      overview.peaks[static_cast<std::size_t>((start + static_cast<std::int64_t>(at)) / samplesPerBin)] =
          peakOf(std::span<const std::int16_t>(buffer.data() + at, n));
    }
  }
  return overview;
}

// Field order is the layout that decode reads. The checksum is taken over everything appended so
// far and then appended itself.
std::string encode(const Stamp& stamp, const Overview& overview) {
  std::string out(magic, sizeof magic);
  put<std::uint32_t>(out, static_cast<std::uint32_t>(samplesPerBin));
  put<std::uint32_t>(out, static_cast<std::uint32_t>(stamp.size()));
  for (const ChunkStamp& chunk : stamp) {
    put(out, chunk.index);
    put(out, chunk.size);
    put(out, chunk.modifiedNs);
  }
  put<std::uint64_t>(out, static_cast<std::uint64_t>(overview.totalSamples));
  put<std::uint64_t>(out, overview.peaks.size());
  out.append(reinterpret_cast<const char*>(overview.peaks.data()),
             overview.peaks.size() * sizeof(std::uint16_t));
  put<std::uint64_t>(out, fnv1a(out.data(), out.size()));
  return out;
}

// The checksum is verified before any field is trusted. The stamp must match `current` chunk by
// chunk and in order, so a reordered, added or resized chunk rejects the cache.
std::optional<Overview> decode(const std::string& bytes, const Stamp& current) {
  if (bytes.size() < sizeof magic + 8 || std::memcmp(bytes.data(), magic, sizeof magic) != 0) {
    return std::nullopt;
  }
  std::uint64_t stored = 0;
  std::memcpy(&stored, bytes.data() + bytes.size() - 8, 8);
  if (stored != fnv1a(bytes.data(), bytes.size() - 8)) {
    return std::nullopt;
  }
  Reader in{bytes, sizeof magic};
  std::uint32_t binSamples = 0;
  std::uint32_t count = 0;
  if (!in.get(binSamples) || binSamples != samplesPerBin || !in.get(count) || count != current.size()) {
    return std::nullopt;
  }
  for (const ChunkStamp& expected : current) {
    ChunkStamp chunk;
    if (!in.get(chunk.index) || !in.get(chunk.size) || !in.get(chunk.modifiedNs) || !(chunk == expected)) {
      return std::nullopt;
    }
  }
  std::uint64_t total = 0;
  std::uint64_t bins = 0;
  // The bin count must equal ceil(total / 1600), and exactly the peaks plus the 8-byte checksum
  // must remain. With total 4000 that is 3 bins, so 6 + 8 = 14 bytes.
  if (!in.get(total) || !in.get(bins) || bins != (total + samplesPerBin - 1) / samplesPerBin ||
      bytes.size() - in.at != bins * sizeof(std::uint16_t) + 8) {
    return std::nullopt;
  }
  Overview overview;
  overview.totalSamples = static_cast<std::int64_t>(total);
  overview.peaks.resize(bins);
  if (bins > 0) {  // an empty vector's data() may be null, which memcpy never accepts
    std::memcpy(overview.peaks.data(), bytes.data() + in.at, bins * sizeof(std::uint16_t));
  }
  return overview;
}

// Every failure becomes nothing, whether a missing file, one over 64 MiB, a refused link or bad
// contents, so load simply rebuilds.
std::optional<Overview> readCache(const std::filesystem::path& cacheFile, const Stamp& current) {
  try {
    return decode(AtomicFile::readBytes(cacheFile, {.maxBytes = maxCacheBytes, .followLinks = false}),
                  current);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void writeCache(const std::filesystem::path& cacheFile, const Stamp& stamp, const Overview& overview) {
  // O_TRUNC overwrites an existing file in place. 0600 applies only when the file is newly
  // created.
  const posix::Descriptor fd(
      ::open(cacheFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (fd.get() < 0) {
    posix::throwErrno("cannot create file", cacheFile);
  }
  posix::writeAll(fd.get(), encode(stamp, overview), cacheFile);
}

Overview load(const std::filesystem::path& noteFolder, bool* rebuilt) {
  const std::filesystem::path audio = noteFolder / "Audio";
  const std::filesystem::path cache = noteFolder / cacheFileName;
  // The stamp is taken before build, so the cache records the audio as listed rather than anything
  // written during the read.
  const Stamp now = stamp(audio);
  if (std::optional<Overview> cached = readCache(cache, now)) {
    if (rebuilt != nullptr) {
      *rebuilt = false;
    }
    return std::move(*cached);
  }
  Overview overview = build(audio);
  if (rebuilt != nullptr) {
    *rebuilt = true;
  }
  // Built from the listing taken before reading: a chunk written meanwhile makes the cache stale.
  try {
    writeCache(cache, now, overview);
  } catch (const std::exception&) {
    // Only a cache: the overview stands without it.
  }
  return overview;
}

}  // namespace sayloom::waveform
