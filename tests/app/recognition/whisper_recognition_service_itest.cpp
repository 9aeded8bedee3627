// The recognition service with the real whisper-cli and the real resident engine (built from the
// same sources by scripts/build-engine.sh and CMake) and the tiny test model, which loads but has no
// weights: its "transcription" is always empty. These tests prove the command line, the protocol,
// the exit statuses and the output shape, not recognition.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <nlohmann/json.hpp>

#include "app/recognition/whisper_recognition_service.h"
#include "core/chunk_files.h"
#include "core/engine_devices.h"
#include "core/engine_protocol.h"
#include "core/wave.h"
#include "support/engine_fixture.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

namespace sayloom {
namespace {

using test::fixture;
using test::readFile;
using test::runTask;
using test::ScopedEnv;
using test::TempDir;
using test::TestEngineEnvironment;
using test::wavSamples;
using test::writeFile;
namespace fs = std::filesystem;

constexpr std::size_t fullChunkBytes = chunks::bytesPerChunk;

class RealEngineTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!fs::is_directory(SAYLOOM_FIXTURES_DIR)) {
      GTEST_SKIP() << "fixtures folder " << SAYLOOM_FIXTURES_DIR
                   << " is absent: no test model and no speech sample to run the engine with";
    }
    ASSERT_TRUE(fs::exists(SAYLOOM_ENGINE_PATH))
        << SAYLOOM_ENGINE_PATH << " is missing; build it with scripts/build-engine.sh "
        << SAYLOOM_ENGINE_PATH;
    fs::create_directories(m_dir / "data" / "Models");
    fs::copy_file(fixture("whisper-test-model.bin"), m_dir / "data" / "Models" / "ggml-base.bin");
    fs::create_directories(m_dir / "tmp");
    const std::string speech = wavSamples(fixture("zeb.wav"));
    ASSERT_GE(speech.size(), fullChunkBytes);
    writeFile(m_dir / "00000003.pcm", speech.substr(0, fullChunkBytes));
  }

  fs::path speechChunk() const { return m_dir / "00000003.pcm"; }

  bool workFoldersGone() const { return fs::is_empty(m_dir / "tmp"); }

  TempDir m_dir;
  ScopedEnv m_tmp{"TMPDIR", (m_dir / "tmp").c_str()};
  ScopedEnv m_data{"SAYLOOM_DATA_DIR", (m_dir / "data").c_str()};
  TestEngineEnvironment m_engine;
};

TEST_F(RealEngineTest, EngineAcceptsTheCommandLineInBothModes) {
  const std::string wav = wave::wave(readFile(speechChunk()));
  writeFile(m_dir / "audio.wav", wav);
  for (const bool cpuOnly : {false, true}) {
    SCOPED_TRACE(cpuOnly ? "with -ng" : "default device");
    const fs::path outputBase = m_dir / (cpuOnly ? "cpu" : "default");
    QProcess engine;
    engine.setProgram(SAYLOOM_ENGINE_PATH);
    engine.setArguments(WhisperRecognitionService::engineArguments(
        m_dir / "data" / "Models" / "ggml-base.bin", m_dir / "audio.wav", "ko", outputBase, cpuOnly));
    engine.setStandardOutputFile(QProcess::nullDevice());
    engine.setStandardErrorFile(QProcess::nullDevice());
    engine.start();
    ASSERT_TRUE(engine.waitForFinished(300'000));
    EXPECT_EQ(engine.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(engine.exitCode(), 0);
    const auto result = nlohmann::json::parse(readFile(fs::path(outputBase.string() + ".json")));
    EXPECT_TRUE(result.at("transcription").is_array());
  }
}

TEST_F(RealEngineTest, ChunkWithSoundYieldsTheEngineEmptyTranscription) {
  WhisperRecognitionService service;  // engine, model and identity from the environment
  for (const bool cpuOnly : {false, true}) {
    SCOPED_TRACE(cpuOnly ? "cpuOnly" : "default device first");
    EXPECT_TRUE(runTask(service.transcribe(speechChunk(), 3, "en", cpuOnly)).empty());
    EXPECT_TRUE(service.verified());
    EXPECT_TRUE(workFoldersGone());
  }
}

TEST_F(RealEngineTest, SilentChunkNeverStartsTheEngine) {
  writeFile(m_dir / "silent.pcm", std::string(fullChunkBytes, '\0'));
  WhisperRecognitionService::Settings settings = WhisperRecognitionService::Settings::fromEnvironment();
  settings.enginePath = QString::fromStdString((m_dir / "no-engine-here").string());  // a start would fail
  WhisperRecognitionService service(settings);
  EXPECT_TRUE(runTask(service.transcribe(m_dir / "silent.pcm", 0, "ko", false)).empty());
  EXPECT_TRUE(workFoldersGone());
}

TEST_F(RealEngineTest, UnknownLanguageFailsInsteadOfGivingAnEmptyTranscript) {
  // The engine exits 0 for an unknown language but writes no result.
  WhisperRecognitionService service;
  EXPECT_THROW(runTask(service.transcribe(speechChunk(), 0, "xx-unknown", false)), fs::filesystem_error);
  EXPECT_TRUE(workFoldersGone());
}

TEST_F(RealEngineTest, TheResidentEngineAndWhisperCliGiveTheSameEntries) {
  writeFile(m_dir / "00000004.pcm", readFile(speechChunk()).substr(0, 2 * chunks::bytesPerSecond));
  WhisperRecognitionService::Settings cliOnly = WhisperRecognitionService::Settings::fromEnvironment();
  ASSERT_TRUE(cliOnly.residentEnginePath.isEmpty()) << "SAYLOOM_WHISPER_CLI keeps the defined command line";
  WhisperRecognitionService::Settings resident = cliOnly;
  resident.residentEnginePath = SAYLOOM_RESIDENT_ENGINE_PATH;
  resident.enginePath = QString::fromStdString((m_dir / "no-whisper-cli").string());  // a fallback would fail
  WhisperRecognitionService cli(cliOnly);
  WhisperRecognitionService engine(resident);
  const struct {
    std::int64_t index;
    const char* file;
    const char* language;
  } chunksToCompare[] = {{3, "00000003.pcm", "ko"}, {4, "00000004.pcm", "en"}};
  for (const auto& chunk : chunksToCompare) {
    SCOPED_TRACE(chunk.file);
    EXPECT_EQ(runTask(engine.transcribe(m_dir / chunk.file, chunk.index, chunk.language, false)),
              runTask(cli.transcribe(m_dir / chunk.file, chunk.index, chunk.language, false)));
  }
  EXPECT_NE(engine.residentEnginePid(), 0);
  EXPECT_TRUE(workFoldersGone());
}

// The engine program itself, spoken to as the service does: a malformed request is answered with
// an error and the engine goes on; a frame beyond the protocol's limit ends it with status 1.
TEST_F(RealEngineTest, TheResidentEngineAnswersEachRequestAndStopsAtABrokenStream) {
  QProcess engine;
  engine.setProgram(SAYLOOM_RESIDENT_ENGINE_PATH);
  engine.setArguments({QStringLiteral("--model"),
                       QString::fromStdString((m_dir / "data" / "Models" / "ggml-base.bin").string())});
  engine.setStandardErrorFile(QProcess::nullDevice());
  engine.start();
  ASSERT_TRUE(engine.waitForStarted());
  const auto ask = [&engine](const std::string& bytes) {
    engine.write(bytes.data(), static_cast<qint64>(bytes.size()));
    engine_protocol::FrameReader reader;
    for (;;) {
      if (auto answer = reader.next(engine_protocol::maxAnswerBytes)) {
        return nlohmann::json::parse(*answer);
      }
      if (!engine.waitForReadyRead(300'000)) {
        return nlohmann::json();
      }
      reader.append(engine.readAllStandardOutput().toStdString());
    }
  };
  const std::string pcm = readFile(speechChunk());
  const struct {
    const char* what;
    std::string header;
    const char* answerKey;
  } cases[] = {
      {"a header of the wrong shape", R"({"language": 3})", "error"},
      {"an unknown language", engine_protocol::encodeHeader({"xx", false, 2, 528}), "error"},
      {"a chunk with the window sized to it", engine_protocol::encodeHeader({"ko", false, 2, 528}),
       "transcription"},
      {"a chunk with the full window", engine_protocol::encodeHeader({"ko", false, 2, 0}), "transcription"},
      // ggml hides Mesa's software device unless it is named, so there is no device to ask for.
      {"the GPU where there is none", engine_protocol::encodeHeader({"ko", true, 2, 528}), "error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const nlohmann::json answer = ask(engine_protocol::frame(c.header) + engine_protocol::frame(pcm));
    EXPECT_TRUE(answer.contains(c.answerKey)) << answer.dump();
  }
  const std::string tooLarge = "\xff\xff\xff\x7f";
  engine.write(tooLarge.data(), 4);
  ASSERT_TRUE(engine.waitForFinished(60'000));
  EXPECT_EQ(engine.exitCode(), 1);
}

// Whether the engine process has loaded a Vulkan driver (Mesa's are libvulkan_<name>.so).
bool loadedAVulkanDriver(pid_t pid) {
  const std::string maps = readFile(fs::path("/proc") / std::to_string(pid) / "maps");
  return maps.find("libvulkan_") != std::string::npos;
}

// The graphics rule on the one device this machine has, Mesa's software renderer (llvmpipe): it is
// used only when picked, a device that cannot start hands the chunk to the processor, and "CPU
// only" and the default never load a driver.
TEST_F(RealEngineTest, TheDeviceRuleOnMesasSoftwareDevice) {
  writeFile(m_dir / "00000005.pcm", readFile(speechChunk()).substr(0, chunks::bytesPerSecond));
  WhisperRecognitionService::Settings settings = WhisperRecognitionService::Settings::fromEnvironment();
  settings.residentEnginePath = SAYLOOM_RESIDENT_ENGINE_PATH;
  settings.enginePath = QString::fromStdString((m_dir / "no-whisper-cli").string());  // a fallback would fail
  // The software device compiles every shader on the processor first: slow, and not a failure.
  settings.timeLimitBase = std::chrono::minutes(10);
  std::string software;
  {
    WhisperRecognitionService lister(settings);
    runTask(lister.findDevices());
    ASSERT_TRUE(lister.devices().has_value());
    EXPECT_TRUE(lister.devices()->vulkan);
    for (const engine_devices::Device& device : lister.devices()->devices) {
      if (device.kind == engine_devices::Kind::cpu) {
        software = device.name;
      }
    }
  }
  ASSERT_FALSE(software.empty()) << "Mesa's llvmpipe is not installed (mesa-vulkan-drivers)";
  const struct {
    const char* name;
    std::string preferred;
    bool cpuOnly;
    const char* driverFiles;  // the user's VK_DRIVER_FILES, if any
    bool driverLoaded;
    bool deviceInUse;
  } cases[] = {
      {"the software device, picked", software, false, nullptr, true, true},
      {"the picked device's driver cannot load: the processor", software, false, "/nonexistent/icd.json", false,
       false},
      {"CPU only", software, true, nullptr, false, true},
      {"the default: never the software device", "", false, nullptr, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WhisperRecognitionService service(settings);
    runTask(service.findDevices());  // listed under the usual environment
    service.setPreferredDevice(c.preferred);
    ScopedEnv drivers("VK_DRIVER_FILES", c.driverFiles);
    EXPECT_TRUE(runTask(service.transcribe(m_dir / "00000005.pcm", 5, "en", c.cpuOnly)).empty());
    ASSERT_NE(service.residentEnginePid(), 0);
    EXPECT_EQ(loadedAVulkanDriver(service.residentEnginePid()), c.driverLoaded);
    EXPECT_EQ(service.deviceInUse().has_value(), c.deviceInUse);
  }
}

}  // namespace
}  // namespace sayloom
