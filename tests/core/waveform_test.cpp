// The note's timeline (gaps and short chunks as silence of the right length) and the waveform
// overview with its cache: built once, reused while the audio stays, rebuilt after a chunk changes,
// and ignored when damaged.
#include "core/waveform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/note_timeline.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace sayloom {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// `samples` samples that all have the value `value`.
std::string pcm(std::size_t samples, std::int16_t value) {
  std::string bytes(samples * 2, '\0');
  for (std::size_t i = 0; i < samples; ++i) {
    std::memcpy(bytes.data() + i * 2, &value, 2);
  }
  return bytes;
}

constexpr std::size_t chunkSamples = 128'000;

class WaveformTest : public ::testing::Test {
protected:
  fs::path note() const { return m_dir / "note"; }
  fs::path audio() const { return note() / "Audio"; }
  void chunk(std::int64_t index, std::size_t samples, std::int16_t value) {
    test::writeFile(audio() / chunks::fileName(index), pcm(samples, value));
  }
  TempDir m_dir;
};

TEST_F(WaveformTest, MissingAndShortChunksReadAsSilenceOfTheirLength) {
  // Chunk 0 full, chunk 1 missing, chunk 2 cut at 1 s, chunk 3 half a second.
  chunk(0, chunkSamples, 1000);
  chunk(2, 16'000, -2000);
  chunk(3, 8'000, 3000);
  chunks::Timeline timeline = chunks::Timeline::scan(audio());
  EXPECT_EQ(timeline.totalSamples(), 3 * 128'000 + 8'000);
  EXPECT_EQ(timeline.gaps(), (std::vector<std::int64_t>{1, 2}));

  struct Case {
    std::int64_t at;
    std::int16_t expected;
  } cases[] = {
      {0, 1000},        {127'999, 1000},   // chunk 0
      {128'000, 0},     {255'999, 0},      // chunk 1 missing
      {256'000, -2000}, {271'999, -2000},  // chunk 2's second
      {272'000, 0},     {383'999, 0},      // the rest of chunk 2
      {384'000, 3000},  {391'999, 3000},   // chunk 3
  };
  for (const Case& c : cases) {
    std::int16_t sample = 7;
    EXPECT_EQ(timeline.read(c.at, std::span(&sample, 1)), 1U) << c.at;
    EXPECT_EQ(sample, c.expected) << c.at;
  }
  // A read across the boundaries keeps every sample in its place, and past the end is silence.
  std::vector<std::int16_t> across(1'000, 7);
  EXPECT_EQ(timeline.read(127'500, across), 1'000U);
  EXPECT_EQ(across[499], 1000);
  EXPECT_EQ(across[500], 0);
  EXPECT_EQ(timeline.read(391'500, across), 500U);
  EXPECT_EQ(across[499], 3000);
  EXPECT_EQ(across[500], 0);

  // The overview has a bin for every tenth of a second of the timeline, gaps at 0.
  const waveform::Overview overview = waveform::build(audio());
  ASSERT_EQ(overview.peaks.size(), 245U);
  EXPECT_EQ(overview.peaks[0], 1000);
  EXPECT_EQ(overview.peaks[80], 0);
  EXPECT_EQ(overview.peaks[160], 2000);
  EXPECT_EQ(overview.peaks[170], 0);
  EXPECT_EQ(overview.peaks[244], 3000);
}

TEST_F(WaveformTest, ADeletedChunkReadsAsSilenceAndIsCounted) {
  chunk(0, chunkSamples, 500);
  chunk(1, chunkSamples, 600);
  chunks::Timeline timeline = chunks::Timeline::scan(audio());
  fs::remove(audio() / chunks::fileName(1));
  std::int16_t sample = 7;
  timeline.read(130'000, std::span(&sample, 1));
  EXPECT_EQ(sample, 0);
  EXPECT_EQ(timeline.unreadable(), 1);
}

TEST_F(WaveformTest, TheCacheIsUsedUntilAChunkChanges) {
  chunk(0, chunkSamples, 1000);
  chunk(1, 32'000, 2000);
  bool rebuilt = false;
  const waveform::Overview first = waveform::load(note(), &rebuilt);
  EXPECT_TRUE(rebuilt);
  EXPECT_TRUE(fs::is_regular_file(note() / waveform::cacheFileName));
  EXPECT_EQ(waveform::load(note(), &rebuilt), first);
  EXPECT_FALSE(rebuilt);

  // The same size with other samples (and a later modification time) makes the cache stale.
  chunk(1, 32'000, 9000);
  fs::last_write_time(audio() / chunks::fileName(1),
                      fs::last_write_time(audio() / chunks::fileName(1)) + std::chrono::seconds(2));
  const waveform::Overview changed = waveform::load(note(), &rebuilt);
  EXPECT_TRUE(rebuilt);
  EXPECT_EQ(changed.peaks.back(), 9000);
  // A chunk added, and a chunk removed.
  chunk(2, 1'600, 4000);
  EXPECT_EQ(waveform::load(note(), &rebuilt).peaks.back(), 4000);
  EXPECT_TRUE(rebuilt);
  fs::remove(audio() / chunks::fileName(2));
  EXPECT_EQ(waveform::load(note(), &rebuilt), changed);
  EXPECT_TRUE(rebuilt);
}

TEST_F(WaveformTest, ADamagedCacheIsIgnoredAndRebuilt) {
  chunk(0, chunkSamples, 1000);
  chunk(1, 48'000, -3000);
  const waveform::Overview good = waveform::load(note());
  const fs::path cache = note() / waveform::cacheFileName;
  const std::string bytes = test::readFile(cache);

  struct Damage {
    const char* name;
    std::function<void()> apply;
  } damages[] = {
      {"a peak flipped",
       [&] {
         std::string b = bytes;
         b[b.size() - 20] ^= 0x40;
         test::writeFile(cache, b);
       }},
      {"cut short", [&] { test::writeFile(cache, bytes.substr(0, bytes.size() / 2)); }},
      {"empty", [&] { test::writeFile(cache, ""); }},
      {"another format", [&] { test::writeFile(cache, "SLWAVE99" + bytes.substr(8)); }},
      {"bytes appended", [&] { test::writeFile(cache, bytes + "xx"); }},
      {"a folder in its place",
       [&] {
         fs::remove(cache);
         fs::create_directory(cache);
       }},
  };
  for (const Damage& damage : damages) {
    damage.apply();
    bool rebuilt = false;
    EXPECT_EQ(waveform::load(note(), &rebuilt), good) << damage.name;
    EXPECT_TRUE(rebuilt) << damage.name;
    fs::remove_all(cache);
    waveform::load(note());
  }
  // A cache whose checksum is right but which names other audio is stale all the same.
  EXPECT_FALSE(waveform::decode(bytes, {}));
  EXPECT_TRUE(waveform::decode(bytes, waveform::stamp(audio())));
}

}  // namespace
}  // namespace sayloom
