// The recognition service with the resident engine's stand-in (tests/fakes/fake-sayloom-engine)
// and whisper-cli's: which engine serves each chunk when the resident one misbehaves, the request
// it is sent, the loop guard, the GPU rule and the idle exit.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCryptographicHash>
#include <QTest>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "app/recognition/whisper_recognition_service.h"
#include "core/chunk_files.h"
#include "core/engine_protocol.h"
#include "core/native_error.h"
#include "core/whisper_output.h"
#include "support/file_bytes.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

namespace sayloom {
namespace {

using test::readFile;
using test::runTask;
using test::ScopedEnv;
using test::TempDir;
using test::writeFile;
namespace fs = std::filesystem;

// Both stand-ins answer this, so an entry list does not tell which engine served the chunk; the
// logs do.
constexpr const char* answer = R"({"transcription": [
    {"offsets": {"from": 1200, "to": 3400}, "text": " 첫 문장\n"},
    {"offsets": {"from": 3400, "to": 4000}, "text": "  "},
    {"offsets": {"from": 5000}, "text": "둘째"}]})";

// A full chunk of square wave with a period of 64 bytes (32 samples), setting only each sample's
// second byte to 0x10 or 0xF0, so the chunk is not silent and, unlike a silent one, goes to an
// engine.
std::string speech() {
  std::string out(chunks::bytesPerChunk, '\0');
  for (std::size_t i = 0; i < out.size(); i += 2) {
    out[i + 1] = static_cast<char>(i % 64 < 32 ? 0x10 : 0xF0);
  }
  return out;
}

// Signal 0 sends nothing and only checks the process; ESRCH means no such process, while any other
// failure, such as a missing permission, counts as still there.
bool processGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

class ResidentEngineTest : public ::testing::Test {
protected:
  ResidentEngineTest() {
    writeFile(m_dir / "answer.json", answer);
    writeFile(m_dir / "ggml-base.bin", m_modelBytes);
    for (int index = 0; index < 3; ++index) {
      writeFile(chunk(index), speech());
    }
  }

  WhisperRecognitionService::Settings settings(
      std::string residentEngine = fake("fake-sayloom-engine")) const {
    WhisperRecognitionService::Settings settings{
        QString::fromStdString(fake("fake-whisper-cli")), m_dir / "ggml-base.bin",
        engine::ModelIdentity{
            m_modelBytes.size(),
            QCryptographicHash::hash(QByteArray::fromStdString(m_modelBytes), QCryptographicHash::Sha256)
                .toHex()
                .toStdString()}};
    settings.residentEnginePath = QString::fromStdString(residentEngine);
    settings.timeLimitBase = std::chrono::milliseconds(3'000);  // a hung engine is given up soon
    // With nothing added per audio second, the limit is 3 s for any chunk length, so the hang case
    // gives up after 3 s.
    settings.timeLimitPerAudioSecond = std::chrono::milliseconds(0);
    return settings;
  }
  static std::string fake(const char* name) { return std::string(SAYLOOM_TEST_FAKES_DIR) + "/" + name; }
  fs::path chunk(int index) const { return m_dir / chunks::fileName(index); }

  std::vector<TranscriptEntry> expected(std::int64_t index) const {
    // The expected entries come from parsing the same answer for that chunk index and a full
    // chunk's length, so a match shows the service's output equals that parse whichever engine
    // ran.
    return whisper_output::parse(answer, index, chunks::bytesPerChunk);
  }

  // The resident engine's requests so far, and how many chunks whisper-cli ran.
  std::vector<nlohmann::json> requests() const { return lines(m_dir / "engine.log"); }
  std::size_t cliRuns() const { return lines(m_dir / "cli.log").size(); }

  static std::vector<nlohmann::json> lines(const fs::path& file) {
    std::vector<nlohmann::json> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
      out.push_back(nlohmann::json::parse(line));
    }
    return out;
  }

  TempDir m_dir;
  std::string m_modelBytes = "the model's stand-in";
  // These paths are built from m_dir, which is declared before them and so already exists.
  ScopedEnv m_cliLog{"FAKE_WHISPER_LOG", (m_dir / "cli.log").c_str()};
  ScopedEnv m_cliJson{"FAKE_WHISPER_JSON", (m_dir / "answer.json").c_str()};
  ScopedEnv m_engineLog{"FAKE_ENGINE_LOG", (m_dir / "engine.log").c_str()};
  ScopedEnv m_engineJson{"FAKE_ENGINE_JSON", (m_dir / "answer.json").c_str()};
  ScopedEnv m_counter{"FAKE_ENGINE_COUNTER", (m_dir / "engine.count").c_str()};
  ScopedEnv m_script{"FAKE_ENGINE_SCRIPT", nullptr};
};

TEST_F(ResidentEngineTest, ServesEveryChunkFromOneProcessWithTheRequestForItsLength) {
  WhisperRecognitionService service(settings());
  for (int index = 0; index < 3; ++index) {
    EXPECT_EQ(runTask(service.transcribe(chunk(index), index, "ko", false)), expected(index));
  }
  EXPECT_EQ(cliRuns(), 0U);
  const auto sent = requests();
  ASSERT_EQ(sent.size(), 3U);
  for (const auto& request : sent) {
    // One pid for all three requests means one engine process served every chunk.
    EXPECT_EQ(request["pid"], sent[0]["pid"]);
    EXPECT_EQ(request["audioBytes"], chunks::bytesPerChunk);
    // The header asks for language ko, the GPU (cpuOnly is false), the service's resident thread
    // count, and the window of 528 that the real-engine test calls sized to the chunk.
    EXPECT_EQ(request["header"], nlohmann::json::parse(engine_protocol::encodeHeader(
                                     {"ko", true, WhisperRecognitionService::residentThreads(), 528})));
  }
}

// Every way the engine can fail one chunk: that chunk goes to whisper-cli, the next one to a new
// engine process, and each chunk is recognised once.
TEST_F(ResidentEngineTest, AChunkTheEngineFailsGoesToWhisperCliAndTheEngineIsStartedAgain) {
  const struct {
    const char* fault;
    const char* script;
  } cases[] = {
      {"exits", "exit"},
      {"is killed mid-request", "kill"},
      {"hangs", "hang"},
      {"answers garbage", "garbage"},
      {"sends an oversized frame", "oversize"},
      {"answers an error", "error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("the engine ") + c.fault);
    // Logs and counter are cleared so each case counts from zero.
    fs::remove(m_dir / "engine.log");
    fs::remove(m_dir / "cli.log");
    fs::remove(m_dir / "engine.count");
    ScopedEnv script("FAKE_ENGINE_SCRIPT", c.script);
    WhisperRecognitionService service(settings());
    EXPECT_EQ(runTask(service.transcribe(chunk(0), 0, "ko", true)), expected(0));
    // The first chunk still gets the right entries, from one whisper-cli run.
    EXPECT_EQ(cliRuns(), 1U);
    EXPECT_EQ(runTask(service.transcribe(chunk(1), 1, "ko", true)), expected(1));
    // The count stays at 1, so chunk 1 came from the resident engine.
    EXPECT_EQ(cliRuns(), 1U);
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 2U);
    // Two requests with different pids: a new process served chunk 1 after the failed one.
    EXPECT_NE(sent[0]["pid"], sent[1]["pid"]);
  }
}

TEST_F(ResidentEngineTest, AfterASecondFailureWhisperCliServesEveryChunkAndTheStatusSaysSoOnce) {
  // The first process exits and its replacement answers garbage, which makes two failures.
  ScopedEnv script("FAKE_ENGINE_SCRIPT", "exit,garbage");
  WhisperRecognitionService service(settings());
  int notices = 0;
  service.onResidentEngineGivenUp([&notices] { ++notices; });
  for (int index = 0; index < 3; ++index) {
    EXPECT_EQ(runTask(service.transcribe(chunk(index), index, "ko", true)), expected(index));
  }
  // After the second failure no engine is asked again: two requests in all, three whisper-cli
  // runs, one notice and no engine pid.
  EXPECT_EQ(requests().size(), 2U);
  EXPECT_EQ(cliRuns(), 3U);
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(service.residentEnginePid(), 0);
}

TEST_F(ResidentEngineTest, AMissingEngineLeavesEveryChunkToWhisperCli) {
  // With no program at the resident path, every chunk goes to whisper-cli and still gives the
  // expected entries.
  WhisperRecognitionService service(settings((m_dir / "no-such-engine").string()));
  for (int index = 0; index < 3; ++index) {
    EXPECT_EQ(runTask(service.transcribe(chunk(index), index, "ko", false)), expected(index));
  }
  EXPECT_EQ(cliRuns(), 3U);
}

TEST_F(ResidentEngineTest, AGpuFailureRetriesTheChunkOnTheProcessorWhichServesTheRestToo) {
  ScopedEnv script("FAKE_ENGINE_SCRIPT", "gpufail,gpufail,gpufail");
  WhisperRecognitionService service(settings());
  int notices = 0;
  service.onDevicesChanged([&notices] { ++notices; });
  EXPECT_EQ(runTask(service.transcribe(chunk(0), 0, "ko", false)), expected(0));
  EXPECT_EQ(runTask(service.transcribe(chunk(1), 1, "ko", false)), expected(1));
  std::vector<bool> gpu;
  for (const auto& request : requests()) {
    gpu.push_back(request["header"]["gpu"].get<bool>());
  }
  // Chunk 0 is first asked with the GPU flag on, then retried with it off, and chunk 1 is asked
  // with it off too.
  EXPECT_EQ(gpu, (std::vector<bool>{true, false, false}));
  // The retry runs in a process of its own that cannot load a Vulkan driver.
  EXPECT_NE(requests()[1]["pid"], requests()[0]["pid"]);
  EXPECT_EQ(requests()[1]["drivers"].is_string(), true);
  EXPECT_EQ(cliRuns(), 0U);
  // After the fall back to the processor, no device is reported in use.
  EXPECT_EQ(service.deviceInUse(), std::nullopt);
  EXPECT_EQ(notices, 2);  // the list, then the failure
}

// Which device each choice puts the engine on: the device named in its environment and the GPU
// flag of its request, or no driver at all for the processor.
TEST_F(ResidentEngineTest, TheEngineRunsOnTheChosenDeviceOrWithNoDriverAtAll) {
  constexpr const char* llvmpipe = R"({"index": 0, "name": "llvmpipe", "type": "cpu"})";
  const struct {
    const char* name;
    std::string devices;
    const char* preferred;
    bool cpuOnly;
    const char* visible;  // null: the processor, with the drivers hidden
    const char* inUse;    // null: the processor
  } cases[] = {
      {"the first discrete device, not the software one",
       std::string("[") + llvmpipe + R"(, {"index": 1, "name": "iGPU", "type": "integrated"},
                                        {"index": 2, "name": "dGPU", "type": "discrete"}])",
       "", false, "2", "dGPU"},
      {"an integrated device when there is no discrete one",
       std::string("[") + llvmpipe + R"(, {"index": 1, "name": "iGPU", "type": "integrated"}])", "", false, "1",
       "iGPU"},
      {"only a software device: the processor", std::string("[") + llvmpipe + "]", "", false, nullptr, nullptr},
      {"the software device when the user picks it", std::string("[") + llvmpipe + "]", "llvmpipe", false, "0",
       "llvmpipe"},
      {"a picked device that is gone: the default",
       R"([{"index": 0, "name": "dGPU", "type": "discrete"}])", "old card", false, "0", "dGPU"},
      {"no device", "[]", "", false, nullptr, nullptr},
      {"CPU only", R"([{"index": 0, "name": "dGPU", "type": "discrete"}])", "", true, nullptr, "dGPU"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(m_dir / "engine.log");
    ScopedEnv devices("FAKE_ENGINE_DEVICES", (R"({"vulkan": true, "devices": )" + c.devices + "}").c_str());
    WhisperRecognitionService service(settings());
    // An empty name leaves the choice to the default; a name not in the list falls back to it, as
    // in the old card case.
    service.setPreferredDevice(c.preferred);
    EXPECT_EQ(runTask(service.transcribe(chunk(0), 0, "ko", c.cpuOnly)), expected(0));
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 1U);
    // The GPU flag is on exactly when a device index is made visible, and the drivers entry is a
    // string exactly when none is.
    EXPECT_EQ(sent[0]["header"]["gpu"].get<bool>(), c.visible != nullptr);
    EXPECT_EQ(sent[0]["visible"], c.visible ? nlohmann::json(c.visible) : nlohmann::json());
    EXPECT_EQ(sent[0]["drivers"].is_string(), c.visible == nullptr);
    const std::optional<engine_devices::Device> inUse = service.deviceInUse();
    // Names are compared, with an empty string for the processor; in the CPU only case dGPU is
    // still reported although no device was visible to the engine.
    EXPECT_EQ(inUse ? inUse->name.c_str() : "", std::string(c.inUse ? c.inUse : ""));
  }
}

TEST_F(ResidentEngineTest, PickingAnotherDeviceMovesTheEngineThereAtTheNextChunk) {
  ScopedEnv devices("FAKE_ENGINE_DEVICES", R"({"vulkan": true, "devices": [
      {"index": 0, "name": "dGPU", "type": "discrete"}, {"index": 1, "name": "iGPU", "type": "integrated"}]})");
  WhisperRecognitionService service(settings());
  // Chunk 0 runs on dGPU, the default; picking iGPU takes effect at chunk 1, and chunk 2's cpuOnly
  // puts it on the processor.
  runTask(service.transcribe(chunk(0), 0, "ko", false));
  service.setPreferredDevice("iGPU");
  runTask(service.transcribe(chunk(1), 1, "ko", false));
  runTask(service.transcribe(chunk(2), 2, "ko", true));
  const auto sent = requests();
  ASSERT_EQ(sent.size(), 3U);
  EXPECT_EQ(sent[0]["visible"], "0");
  EXPECT_EQ(sent[1]["visible"], "1");
  EXPECT_TRUE(sent[2]["drivers"].is_string());
  // Each change of device starts a new engine process.
  EXPECT_NE(sent[1]["pid"], sent[0]["pid"]);
  EXPECT_NE(sent[2]["pid"], sent[1]["pid"]);
}

TEST_F(ResidentEngineTest, AnAnswerThatRepeatsItselfIsDecodedAgainWithTheFullWindow) {
  ScopedEnv script("FAKE_ENGINE_SCRIPT", "loop");
  WhisperRecognitionService service(settings());
  EXPECT_EQ(runTask(service.transcribe(chunk(0), 0, "ko", false)), expected(0));
  std::vector<int> windows;
  for (const auto& request : requests()) {
    windows.push_back(request["header"]["audioContext"].get<int>());
  }
  // The first decode used the window of 528, and the repeating answer was decoded again with 0,
  // the full window, by the resident engine rather than whisper-cli.
  EXPECT_EQ(windows, (std::vector<int>{528, 0}));
  EXPECT_EQ(cliRuns(), 0U);
}

TEST_F(ResidentEngineTest, AnIdleEngineEndsAndTheNextChunkStartsAnother) {
  WhisperRecognitionService::Settings idle = settings();
  // 300 ms without a chunk ends the engine process.
  idle.residentIdleTime = std::chrono::milliseconds(300);
  WhisperRecognitionService service(idle);
  runTask(service.transcribe(chunk(0), 0, "ko", false));
  const pid_t first = service.residentEnginePid();
  ASSERT_NE(first, 0);
  // The pid drops to 0 without any call once the engine has been idle, and the process itself is
  // gone.
  ASSERT_TRUE(QTest::qWaitFor([&] { return service.residentEnginePid() == 0; }, 10'000));
  EXPECT_TRUE(processGone(first));
  EXPECT_EQ(runTask(service.transcribe(chunk(1), 1, "ko", false)), expected(1));
  EXPECT_NE(service.residentEnginePid(), 0);
  EXPECT_NE(service.residentEnginePid(), first);
  EXPECT_EQ(cliRuns(), 0U);
}

TEST_F(ResidentEngineTest, CancellingWhileTheEngineDecodesEndsItWithoutAFallback) {
  ScopedEnv script("FAKE_ENGINE_SCRIPT", "hang");
  WhisperRecognitionService service(settings());
  std::stop_source stop;
  auto task = service.transcribe(chunk(0), 0, "ko", false, stop.get_token());
  // Waits until the hanging engine has logged the request, so the cancel lands while it decodes.
  ASSERT_TRUE(QTest::qWaitFor([&] { return requests().size() == 1; }, 10'000));
  const pid_t engine = service.residentEnginePid();
  // The stop is requested from another thread, and that thread is joined before runTask awaits the
  // task.
  std::thread([&stop] { stop.request_stop(); }).join();
  // Cancelling throws Cancelled, ends the engine process and does not hand the chunk to
  // whisper-cli.
  EXPECT_THROW(runTask(std::move(task)), Cancelled);
  EXPECT_TRUE(processGone(engine));
  EXPECT_EQ(cliRuns(), 0U);
}

TEST_F(ResidentEngineTest, EndingTheServiceEndsTheEngine) {
  pid_t engine = 0;
  {
    WhisperRecognitionService service(settings());
    runTask(service.transcribe(chunk(0), 0, "ko", false));
    engine = service.residentEnginePid();
    ASSERT_NE(engine, 0);
  }
  // Leaving the scope destroys the service, and by then its engine process is gone.
  EXPECT_TRUE(processGone(engine));
}

}  // namespace
}  // namespace sayloom
