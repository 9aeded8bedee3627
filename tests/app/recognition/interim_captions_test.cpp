// Interim captions of an open chunk against the resident engine's stand-in, which answers one word
// per loud 100 ms frame: how the words settle, when nothing is asked, how the pace widens under a
// slow engine, and how a final chunk's entries end its line.
#include "app/recognition/interim_captions.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QTest>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/recognition/whisper_recognition_service.h"
#include "core/chunk_files.h"
#include "support/file_bytes.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

namespace sayloom {
namespace {

using test::runTask;
using test::ScopedEnv;
using test::TempDir;
using test::writeFile;
namespace fs = std::filesystem;

// `seconds` of audio: loud (a square wave) or silent.
std::string audio(double seconds, bool loud) {
  // Masking with ~1 clears the lowest bit, so the byte count rounds down to whole two-byte
  // samples; a product of 4,001 becomes 4,000.
  std::string out(static_cast<std::size_t>(seconds * chunks::bytesPerSecond) & ~std::size_t{1}, '\0');
  if (loud) {
    for (std::size_t i = 0; i < out.size(); i += 2) {
      // Only the second byte of each sample is set, to 0x20 or 0xE0, so the sign flips every 40
      // bytes (20 samples); silent audio leaves every byte zero.
      out[i + 1] = static_cast<char>((i / 40) % 2 == 0 ? 0x20 : 0xE0);
    }
  }
  return out;
}

class InterimCaptionsTest : public ::testing::Test {
protected:
  InterimCaptionsTest() {
    // The identity below is the size and SHA-256 of these same bytes, so the file and the identity
    // given to the service agree.
    writeFile(m_dir / "ggml-base.bin", m_model);
    WhisperRecognitionService::Settings settings{
        QString::fromStdString(std::string(SAYLOOM_TEST_FAKES_DIR) + "/fake-whisper-cli"),
        m_dir / "ggml-base.bin",
        engine::ModelIdentity{m_model.size(), QCryptographicHash::hash(QByteArray::fromStdString(m_model),
                                                                       QCryptographicHash::Sha256)
                                                  .toHex()
                                                  .toStdString()}};
    settings.residentEnginePath =
        QString::fromStdString(std::string(SAYLOOM_TEST_FAKES_DIR) + "/fake-sayloom-engine");
    m_service.emplace(settings);
    runTask(m_service->verifyModel());
    m_interim.emplace(*m_service);
    // Only results that latest() actually returns are kept, so m_seen lists each line as it stood
    // when changed fired.
    QObject::connect(&*m_interim, &InterimCaptions::changed, [this] {
      if (const auto line = m_interim->latest()) {
        m_seen.push_back(*line);
      }
    });
  }

  // The open chunk as the capture would hand it over: `m_open` grows while the test runs.
  void startWith(std::int64_t index) {
    // The provider reports no open chunk until the test puts audio in m_open, and it reads m_open
    // on every call, so audio appended during a test is seen at the next call.
    m_interim->start(
        [this, index]() -> std::optional<chunks::OpenChunk> {
          if (m_open.empty()) {
            return std::nullopt;
          }
          return chunks::OpenChunk{index, m_open};
        },
        "note", "ko", false);
  }

  std::vector<nlohmann::json> requests() const {
    std::vector<nlohmann::json> out;
    // A log the engine never wrote leaves the stream failed, so the loop reads nothing and the
    // list is empty.
    std::ifstream in(m_dir / "engine.log");
    for (std::string line; std::getline(in, line);) {
      out.push_back(nlohmann::json::parse(line));
    }
    return out;
  }

  TempDir m_dir;
  std::string m_model = "the model's stand-in";
  ScopedEnv m_words{"FAKE_ENGINE_WORDS", "1"};
  // m_dir is declared first, so its folder exists before this path is built from it.
  ScopedEnv m_log{"FAKE_ENGINE_LOG", (m_dir / "engine.log").c_str()};
  ScopedEnv m_sleep{"FAKE_ENGINE_INTERIM_SLEEP", nullptr};
  std::optional<WhisperRecognitionService> m_service;
  // Members are destroyed in reverse order, so m_interim, built on *m_service, goes before the
  // service.
  std::optional<InterimCaptions> m_interim;
  std::string m_open;
  std::vector<InterimCaptions::Line> m_seen;
};

TEST_F(InterimCaptionsTest, SettledWordsOnlyGrowAndTheTentativeTailIsReplaced) {
  startWith(4);
  for (int second = 1; second <= 5; ++second) {
    m_open += audio(1.0, true);
    QTest::qWait(1'100);
  }
  runTask(m_interim->close());
  ASSERT_GE(m_seen.size(), 3U);
  std::string settled;
  for (const InterimCaptions::Line& line : m_seen) {
    EXPECT_EQ(line.chunk, 4);
    // The previous settled text must be a prefix of this one: settled words only grow and never
    // change.
    EXPECT_EQ(line.text.settled.compare(0, settled.size(), settled), 0) << line.text.settled;
    settled = line.text.settled;
  }
  EXPECT_FALSE(settled.empty());
  EXPECT_EQ(settled.rfind("i0 i1", 0), 0U) << settled;
  for (const auto& request : requests()) {
    EXPECT_TRUE(request["header"]["interim"].get<bool>());
    // No look sends more than the five seconds the open chunk ever holds.
    EXPECT_LE(request["audioBytes"].get<int>(), 5 * chunks::bytesPerSecond);
  }
}

TEST_F(InterimCaptionsTest, AQuietRoomAsksNothing) {
  m_open = audio(3.0, true) + audio(1.2, false);  // the last second is quiet
  startWith(0);
  QTest::qWait(3'500);
  // Nothing reached the engine although three loud seconds come first: the quiet end held every
  // tick back.
  EXPECT_TRUE(requests().empty());
  EXPECT_GE(m_interim->quietTicks(), 2);
  EXPECT_FALSE(m_interim->latest());
}

TEST_F(InterimCaptionsTest, ASlowEngineWidensTheStepAndOneRequestAtATimeRuns) {
  ScopedEnv sleep("FAKE_ENGINE_INTERIM_SLEEP", "2");
  m_open = audio(4.0, true);
  startWith(1);
  QTest::qWait(9'000);
  runTask(m_interim->close());
  EXPECT_GT(m_interim->step(), InterimCaptions::shortestStep);
  EXPECT_LE(m_interim->step(), InterimCaptions::longestStep);
  // Each look took two seconds: had the looks queued, nine seconds would hold nine of them.
  EXPECT_LE(requests().size(), 4U);
  // At least two looks show that they went on after the first slow one.
  EXPECT_GE(requests().size(), 2U);
}

TEST_F(InterimCaptionsTest, TheFinalEntriesOfAChunkEndItsLineAndItsLooks) {
  m_open = audio(2.0, true);
  startWith(2);
  ASSERT_TRUE(QTest::qWaitFor([this] { return m_interim->latest().has_value(); }, 10'000));
  // After the final entries the line is dropped at once, and no request for chunk 2 follows,
  // although the provider still returns it.
  m_interim->finalArrived(2);
  EXPECT_FALSE(m_interim->latest());
  const std::size_t asked = requests().size();
  QTest::qWait(2'500);
  EXPECT_EQ(requests().size(), asked) << "chunk 2 was looked at after its final entries";
  EXPECT_FALSE(m_interim->latest());
}

}  // namespace
}  // namespace sayloom
