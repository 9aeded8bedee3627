#pragma once
// The overview of a note's sound: the loudest sample of every tenth of a second of its timeline,
// from which a view draws one peak per pixel column. Built from the chunk files in one pass and
// kept beside the note as a small cache file ("waveform.cache") that names the audio it was built
// from (every chunk's index, size and modification time), so a changed chunk makes it stale. The
// cache is never a source: a stale, damaged or unreadable one is ignored and built again.
//
// Cache layout (little-endian): "SLWAVE01", u32 samples per bin, u32 chunk count, per chunk
// {i64 index, u64 size, i64 modification time in ns}, u64 total samples, u64 bin count, u16 peaks,
// and u64 FNV-1a of all the bytes before it.
//
// Threads: stateless functions, any thread; they block on the file system.
//
// Errors: build and stamp throw filesystem_error when the audio folder cannot be listed; a chunk
// that cannot be read counts as silence. readCache never throws (nothing on any fault).
// writeCache throws filesystem_error; load swallows its failure (the overview is still returned).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sayloom::waveform {

inline constexpr std::int64_t samplesPerBin = 1'600;  // 100 ms at 16 kHz
inline constexpr const char* cacheFileName = "waveform.cache";

struct ChunkStamp {
  std::int64_t index = 0;
  std::uint64_t size = 0;
  std::int64_t modifiedNs = 0;
  bool operator==(const ChunkStamp&) const = default;
};
using Stamp = std::vector<ChunkStamp>;

struct Overview {
  std::int64_t totalSamples = 0;
  std::vector<std::uint16_t> peaks;  // |sample| maximum of each bin, 0…32768
  bool operator==(const Overview&) const = default;
};

// What the chunk files of `audioFolder` are now.
Stamp stamp(const std::filesystem::path& audioFolder);
// Reads every chunk once and computes the overview.
Overview build(const std::filesystem::path& audioFolder);

std::string encode(const Stamp& stamp, const Overview& overview);
// The overview stored in `bytes` when they are whole and were built from exactly `current`.
std::optional<Overview> decode(const std::string& bytes, const Stamp& current);

std::optional<Overview> readCache(const std::filesystem::path& cacheFile, const Stamp& current);
// Writes the cache in place, without a temporary file or a synchronisation: a write cut short (a
// kill, a full disk, two programs at once) leaves a file whose checksum fails, which readCache
// ignores and the next load rebuilds, and a kill leaves nothing else beside the note. A link in
// its place is refused (ELOOP), never followed.
void writeCache(const std::filesystem::path& cacheFile, const Stamp& stamp, const Overview& overview);

// The note folder's overview: its cache when it still describes the audio of noteFolder / "Audio",
// otherwise built anew and the cache rewritten. `rebuilt` says which.
Overview load(const std::filesystem::path& noteFolder, bool* rebuilt = nullptr);

}  // namespace sayloom::waveform
