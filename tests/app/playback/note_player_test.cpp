// The player's faults on a stand-in output that takes samples ten times faster than real time:
// missing or short chunks play as silence and are reported once, the output going away stops
// playback with its message, and a note deleted while playing stops cleanly.
#include "app/playback/note_player.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <atomic>
#include <thread>

#include "app/playback/playback_note.h"
#include "support/temp_dir.h"

namespace sayloom::test {
namespace {

// Pulls 100 ms of samples every 10 ms on its own thread; `lose()` reports the stream stopped.
class FastSink final : public platform::AudioSink {
public:
  explicit FastSink(std::atomic<std::int64_t>& taken) : m_taken(taken) {}
  ~FastSink() override { stop(); }
  void start(platform::FillHandler fill, void* context, platform::SinkEventHandler events) override {
    m_events = std::move(events);
    m_thread = std::jthread([this, fill, context](const std::stop_token& stop) {
      std::vector<float> buffer(1'600);
      while (!stop.stop_requested()) {
        m_taken += static_cast<std::int64_t>(fill(context, buffer.data(), buffer.size()));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
  }
  void stop() noexcept override {
    if (m_thread.joinable()) {
      m_thread.request_stop();
      m_thread.join();
    }
  }
  void lose() { m_events(platform::SinkEvent::streamStopped); }

private:
  std::atomic<std::int64_t>& m_taken;
  platform::SinkEventHandler m_events;
  std::jthread m_thread;
};

class NotePlayerFaults : public ::testing::Test {
protected:
  NotePlayer& player() {
    if (!m_player) {
      m_player = std::make_unique<NotePlayer>(m_dir.path(), [this] {
        auto sink = std::make_unique<FastSink>(m_taken);
        m_sink = sink.get();
        return sink;
      });
    }
    return *m_player;
  }

  TempDir m_dir;
  std::atomic<std::int64_t> m_taken{0};
  FastSink* m_sink = nullptr;
  std::unique_ptr<NotePlayer> m_player;
};

TEST_F(NotePlayerFaults, MissingAndShortChunksPlayAsSilenceOfTheirLengthAndAreReportedOnce) {
  const std::vector<std::int16_t> tone = chirp(17.0);
  const std::string id = writeNoteAudio(m_dir.path(), tone);
  const std::filesystem::path audio = DataPaths::audioDirectory(id, m_dir.path());
  // Chunk 0 cut to 2 s, chunk 1 gone: the note is still 17 s long.
  std::filesystem::resize_file(audio / chunks::fileName(0), 64'000);
  std::filesystem::remove(audio / chunks::fileName(1));
  QCoro::waitFor(player().open(QString::fromStdString(id)));
  EXPECT_EQ(player().durationMs(), 17'000);
  EXPECT_EQ(player().gaps(), (std::vector<std::int64_t>{0, 1}));

  QSignalSpy problems(&player(), &NotePlayer::problem);
  QSignalSpy finished(&player(), &NotePlayer::finished);
  player().seek(15'000);
  player().play();
  ASSERT_TRUE(finished.wait(10'000));
  player().play();
  ASSERT_TRUE(finished.wait(10'000));
  ASSERT_EQ(problems.count(), 1);
  EXPECT_EQ(problems.at(0).at(0).toString(),
            QStringLiteral("오디오 조각이 없거나 짧은 부분은 무음으로 재생합니다: 조각 1, 2"));
  EXPECT_FALSE(problems.at(0).at(1).toBool()) << "a notice, not a stop";
  // The whole note went out the second time, silence included: 17 s of samples.
  EXPECT_GE(m_taken.load(), 2 * 16'000 + 17 * 16'000);
}

TEST_F(NotePlayerFaults, TheOutputGoingAwayStopsPlayingWithAMessage) {
  const std::string id = writeNoteAudio(m_dir.path(), chirp(30.0));
  QCoro::waitFor(player().open(QString::fromStdString(id)));
  QSignalSpy problems(&player(), &NotePlayer::problem);
  player().play();
  ASSERT_TRUE(player().playing());
  ASSERT_TRUE(QTest::qWaitFor([&] { return m_taken.load() > 16'000; }, 5'000));
  m_sink->lose();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !player().playing(); }, 5'000));
  ASSERT_EQ(problems.count(), 1);
  EXPECT_EQ(problems.at(0).at(0).toString(), QString::fromUtf8(messages::playbackOutputLost));
  EXPECT_TRUE(problems.at(0).at(1).toBool()) << "a stop";
  // Where it stopped is kept, and playing can start again from there.
  EXPECT_GT(player().positionMs(), 0);
  EXPECT_TRUE(player().available());
}

TEST_F(NotePlayerFaults, ANoteDeletedWhilePlayingStopsCleanly) {
  const std::string id = writeNoteAudio(m_dir.path(), chirp(40.0));
  QCoro::waitFor(player().open(QString::fromStdString(id)));
  QSignalSpy problems(&player(), &NotePlayer::problem);
  player().play();
  ASSERT_TRUE(QTest::qWaitFor([&] { return m_taken.load() > 16'000; }, 5'000));
  std::filesystem::remove_all(DataPaths::noteDirectory(id, m_dir.path()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !player().playing(); }, 10'000));
  ASSERT_EQ(problems.count(), 1);
  EXPECT_EQ(problems.at(0).at(0).toString(), QString::fromUtf8(messages::playbackNoteGone));
  EXPECT_FALSE(player().noteID());
  EXPECT_FALSE(player().available());
}

}  // namespace
}  // namespace sayloom::test
