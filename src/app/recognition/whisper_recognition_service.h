#pragma once
// Turns one PCM chunk file into transcript entries with the whisper.cpp engine, after checking the
// model file once by its exact size and SHA-256 digest. The resident engine (sayloom-engine, see
// resident_engine.h) keeps the model loaded between chunks and is asked first; `whisper-cli`, run
// as a child process on a temporary WAV copy of the chunk, serves any chunk the resident engine
// fails, and every chunk once the resident engine has failed twice or when there is none.
//
// Thread contract: lives on the main thread; every operation is called there and its coroutine
// resumes there (the model hashing runs on a pool thread and is awaited). Calls may interleave at
// their waits; each call works in its own temporary folder. The service must outlive its calls.
// Cancellation: the `stop` token may be signalled from any thread; it terminates the engine.
// The resident engine's requests run one at a time on a thread of the service's own, which the
// process dies with; the service's destruction interrupts a running one and ends the process.
#include <QCoroTask>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "app/concurrency/serial_worker.h"
#include "app/recognition/engine_config.h"
#include "app/recognition/resident_engine.h"
#include "core/engine_devices.h"
#include "core/engine_protocol.h"
#include "core/native_note.h"
#include "core/translatable.h"

namespace sayloom {

namespace messages {
inline constexpr const char* residentEngineGivenUp = SAYLOOM_TR_NOOP(
    "sayloom::messages", "음성 인식 엔진이 두 번 멈춰, 이번 실행에서는 구간마다 whisper-cli로 인식합니다.");
}  // namespace messages

class WhisperRecognitionService {
public:
  struct Settings {
    QString enginePath;
    std::filesystem::path modelFile;
    engine::ModelIdentity model;
    // How long one run may take: timeLimitBase plus timeLimitPerAudioSecond for each second of the
    // chunk's audio. A run still going then is ended and counts as a failed run.
    std::chrono::milliseconds timeLimitBase{30'000};
    std::chrono::milliseconds timeLimitPerAudioSecond{20'000};
    // The resident engine; empty for none (whisper-cli for every chunk).
    QString residentEnginePath{};
    // How long the resident engine, and the memory its model holds, is kept without a request.
    std::chrono::milliseconds residentIdleTime{120'000};

    // The engine, model file and identity of engine_config.h, read now.
    static Settings fromEnvironment();

    // The limit of one run on `pcmBytes` bytes of chunk audio.
    std::chrono::milliseconds timeLimit(std::size_t pcmBytes) const;
  };

  // Chunks shorter than this, or whose samples all lie within ±silenceLevel, never reach the engine.
  static constexpr std::size_t minimumChunkBytes = 3'200;
  static constexpr int silenceLevel = 100;
  static constexpr int engineThreads = 4;

  // The resident engine's threads: the processors this program may run on, at most four.
  static int residentThreads();

  WhisperRecognitionService();
  explicit WhisperRecognitionService(Settings settings);
  ~WhisperRecognitionService();
  WhisperRecognitionService(const WhisperRecognitionService&) = delete;
  WhisperRecognitionService& operator=(const WhisperRecognitionService&) = delete;

  const Settings& settings() const { return m_settings; }

  // Called once, on the main thread, when the resident engine has failed twice and whisper-cli
  // takes every chunk from then on.
  void onResidentEngineGivenUp(std::function<void()> notice) { m_residentGivenUpNotice = std::move(notice); }

  // The graphics devices the resident engine found, asked once, at the first recognition or
  // `findDevices`; none before that and when there is no resident engine (whisper-cli alone then
  // keeps ggml's own choice of device). A list that cannot be had counts as an empty one.
  QCoro::Task<void> findDevices();
  const std::optional<engine_devices::DeviceList>& devices() const { return m_devices; }
  // The device the user picked by name in the settings; empty for the default choice
  // (engine_devices::choose). Takes effect from the next chunk.
  void setPreferredDevice(std::string name);
  // The device recognition uses now when not asked for the processor alone: the chosen one, unless
  // none was found or it failed in this run. None means the processor.
  std::optional<engine_devices::Device> deviceInUse() const;
  // Called on the main thread whenever `devices` or `deviceInUse` may have changed.
  void onDevicesChanged(std::function<void()> notice) { m_devicesChanged = std::move(notice); }

  // The resident engine's process id; 0 while none runs. Main thread, for tests.
  pid_t residentEnginePid() const;

  // True once the model file has passed the check; it is never checked again by this object.
  bool verified() const { return m_verified; }

  // Checks the model file's size and then its SHA-256 (read in 1 MiB pieces off the main thread).
  // Throws the file system error for a missing or unreadable model and NativeError
  // "Whisper 모델 검증에 실패했습니다. 모델을 다시 다운로드해 주세요." for a wrong one. Concurrent
  // calls share one check.
  QCoro::Task<void> verifyModel();

  // The entries of chunk `index` read from `pcm`, in segment order; empty for a silent chunk. The
  // resident engine decodes it with the encoder window sized to its length, and once more with the
  // full window when that answer repeats itself, on the chosen graphics device (deviceInUse) unless
  // `cpuOnly`; a failure there on the graphics device is tried again on the processor (which every
  // later chunk then uses), any other failure hands the chunk to whisper-cli. whisper-cli runs on its default device first and once more with "-ng"
  // when that exits non-zero or outlives its time limit (only once, with "-ng", when cpuOnly). It runs in a
  // process group of its own, so that a terminal's Ctrl+C meant for this program never reaches it, and it is
  // killed when the thread that started it ends. Throws Cancelled when `stop` is signalled, NativeError for
  // an engine failure or a result of the wrong shape, the platform's error otherwise.
  QCoro::Task<std::vector<TranscriptEntry>> transcribe(std::filesystem::path pcm, std::int64_t index,
                                                       std::string language, bool cpuOnly,
                                                       std::stop_token stop = {});

  // A quick caption of `pcm`, the open chunk as far as it has been recorded, from the resident
  // engine: greedy, one short segment, the encoder window sized to it. None when there is no
  // resident engine (or it was given up), when the model fails its check, when `stop` is
  // signalled, or when the engine failed (it is started afresh for the next request; an interim
  // failure never hands anything to whisper-cli nor counts towards giving the engine up).
  QCoro::Task<std::optional<std::string>> transcribeInterim(std::string pcm, std::string language,
                                                            bool cpuOnly, std::stop_token stop = {});
  // Whether interim captions can be had: a resident engine runs or can be started.
  bool residentEngineAvailable() const { return m_resident != nullptr; }

  // The engine's argument list for one run.
  static QStringList engineArguments(const std::filesystem::path& model, const std::filesystem::path& input,
                                     const std::string& language, const std::filesystem::path& outputBase,
                                     bool cpuOnly);

  // True when the chunk is too short or too quiet to be worth a run of the engine.
  static bool isSilent(std::string_view pcm);

private:
  // The resident engine's entries for the chunk; none when it failed and whisper-cli must serve it.
  QCoro::Task<std::optional<std::vector<TranscriptEntry>>> transcribeResident(
      std::string chunk, std::int64_t index, std::string language, bool cpuOnly, std::stop_token stop);
  QCoro::Task<std::vector<TranscriptEntry>> transcribeWithCli(std::string chunk, std::int64_t index,
                                                              std::string language, bool cpuOnly,
                                                              std::stop_token stop);
  // One request to the resident engine on its thread: the answer's payload.
  QCoro::Task<std::string> askResident(engine_protocol::Request request, engine_devices::Placement placement,
                                       std::string chunk, std::stop_token stop);
  // Where an engine process runs a chunk: on the processor alone when `cpuOnly` or once the
  // graphics device failed in this run, on the chosen device otherwise.
  engine_devices::Placement placement(bool cpuOnly) const;
  // The engine's request for `seconds` of audio in `placement`.
  engine_protocol::Request residentRequest(const std::string& language, engine_devices::Placement placement,
                                           double seconds, bool interim = false) const;
  void gpuFailed();

  Settings m_settings;
  bool m_verified = false;
  std::shared_ptr<ResidentEngine> m_resident;  // none without a resident engine, or once given up
  int m_residentFailures = 0;
  bool m_gpuFailed = false;  // the graphics device failed a chunk: the processor from then on
  std::optional<engine_devices::DeviceList> m_devices;
  std::shared_ptr<BackgroundJob<engine_devices::DeviceList>> m_listing;  // the listing in progress
  std::string m_preferredDevice;
  std::function<void()> m_devicesChanged;
  std::function<void()> m_residentGivenUpNotice;
  QTimer m_residentIdle;
  SerialWorker m_residentThread;                 // after the engine: destroyed first, ending its requests
  std::shared_ptr<BackgroundJob<bool>> m_check;  // the check in progress, shared by concurrent callers
};

}  // namespace sayloom
