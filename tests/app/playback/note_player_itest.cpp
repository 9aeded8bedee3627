// Playing a note on the test sound server: the note's samples come out of the null sink's monitor
// in their place from an entry's start, across a chunk boundary without a gap or a click, and at
// 1.5× in two thirds of the time.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/playback/note_player.h"
#include "app/playback/playback_note.h"
#include "support/temp_dir.h"

namespace sayloom::test {
namespace {

constexpr std::size_t block = 160;  // 10 ms

class NotePlayerOnServer : public ::testing::Test {
protected:
  void SetUp() override {
    if (std::getenv("PULSE_SERVER") == nullptr) {
      GTEST_SKIP() << "needs the sound server of scripts/test-services.sh";
    }
    m_samples = chirp(10.0);  // chunk 0 full, chunk 1 two seconds
    m_id = QString::fromStdString(writeNoteAudio(m_dir.path(), m_samples));
  }

  // Plays from `fromMs` to the end at `speed` while the monitor records; the recorded samples.
  std::vector<std::int16_t> playAndRecord(qint64 fromMs, double speed) {
    NotePlayer player(m_dir.path());
    QCoro::waitFor(player.open(m_id));
    EXPECT_TRUE(player.available());
    EXPECT_EQ(player.durationMs(), 10'000);
    QSignalSpy finished(&player, &NotePlayer::finished);
    QSignalSpy problems(&player, &NotePlayer::problem);
    MonitorRecording monitor;
    player.setSpeed(speed);
    player.seek(fromMs);
    player.play();
    EXPECT_TRUE(player.playing());
    EXPECT_TRUE(finished.wait(10'000));
    EXPECT_FALSE(player.playing());
    EXPECT_EQ(player.positionMs(), 10'000);
    EXPECT_EQ(problems.count(), 0);
    return monitor.finish();
  }

  TempDir m_dir;
  std::vector<std::int16_t> m_samples;
  QString m_id;
};

TEST_F(NotePlayerOnServer, PlaysTheNoteFromAnEntryInPlaceAndAcrossTheChunkBoundary) {
  const qint64 entryStartMs = 7'000;
  const std::vector<std::int16_t> heard = playAndRecord(entryStartMs, 1.0);
  const auto [first, last] = soundingPart(heard);
  ASSERT_GT(last, first) << "nothing was heard";
  const std::ptrdiff_t from = static_cast<std::ptrdiff_t>(entryStartMs * 16);

  // Where the sound starts is the entry's start: the best lag within ±100 ms is within one block.
  std::ptrdiff_t bestLag = 0;
  double best = -1;
  for (std::ptrdiff_t lag = -1'600; lag <= 1'600; lag += 2) {
    const double c = correlation(heard, static_cast<std::ptrdiff_t>(first) + lag, m_samples, from, 8'000);
    if (c > best) {
      best = c;
      bestLag = lag;
    }
  }
  EXPECT_GT(best, 0.9);
  EXPECT_LE(std::abs(bestLag), static_cast<std::ptrdiff_t>(block)) << "lag " << bestLag;
  // The exact alignment, then every 10 ms block matches the note: no gap, click or repeat,
  // at the chunk boundary (8 s) either.
  for (std::ptrdiff_t lag = bestLag - 8; lag <= bestLag + 8; ++lag) {
    const double c = correlation(heard, static_cast<std::ptrdiff_t>(first) + lag, m_samples, from, 8'000);
    if (c > best) {
      best = c;
      bestLag = lag;
    }
  }
  const std::ptrdiff_t start = static_cast<std::ptrdiff_t>(first) + bestLag;
  const std::size_t blocks = (m_samples.size() - static_cast<std::size_t>(from)) / block;
  EXPECT_GE(heard.size(), static_cast<std::size_t>(start) + blocks * block);
  int badBlocks = 0;
  for (std::size_t b = 1; b + 1 < blocks; ++b) {
    const auto offset = static_cast<std::ptrdiff_t>(b * block);
    const double c = correlation(heard, start + offset, m_samples, from + offset, block);
    if (c < 0.9) {
      ++badBlocks;
      ADD_FAILURE() << "block at " << (from + offset) / 16 << " ms: correlation " << c;
      if (badBlocks > 5) {
        break;
      }
    }
  }
}

TEST_F(NotePlayerOnServer, AtOneAndAHalfTimesTheSpeedPlaysInTwoThirdsOfTheTime) {
  const std::vector<std::int16_t> heard = playAndRecord(7'000, 1.5);
  const auto [first, last] = soundingPart(heard);
  const double seconds = static_cast<double>(last - first) / 16'000;
  EXPECT_NEAR(seconds, 3.0 / 1.5, 0.02 * 3.0 / 1.5);
}

}  // namespace
}  // namespace sayloom::test
