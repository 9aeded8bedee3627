#include "app/recognition/whisper_recognition_service.h"

#include <sched.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoroProcess>
#include <QMetaObject>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <system_error>

#include "app/concurrency/serial_worker.h"
#include "app/speech_model/model_file_check.h"
#include "core/atomic_file.h"
#include "core/chunk_files.h"
#include "core/native_error.h"
#include "core/posix_file.h"
#include "core/uuid.h"
#include "core/wave.h"
#include "core/whisper_output.h"

namespace sayloom {

namespace {

// How long a terminated engine may take to exit before it is killed.
constexpr std::chrono::milliseconds killDelay{5'000};
// How long the engine may take to list the graphics devices (loading every Vulkan driver).
constexpr std::chrono::milliseconds listingTimeLimit{15'000};

QString pathText(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// Writes `bytes` to a new file (no synchronisation: the file is scratch input for the engine).
void writeScratchFile(const std::filesystem::path& path, std::string_view bytes) {
  posix::Descriptor fd = posix::createNew(path, 0600);
  posix::writeAll(fd.get(), bytes, path);
  fd.close(path, "cannot write file");
}

// A fresh folder in the system's temporary folder, readable by this user alone (the recording's
// audio passes through it), removed with everything in it when the call that made it ends, however
// it ends.
class WorkFolder {
public:
  WorkFolder() : m_path(std::filesystem::temp_directory_path() / ("sayloom-" + uuid::generate())) {
    if (::mkdir(m_path.c_str(), 0700) != 0) {
      posix::throwErrno("cannot create folder", m_path);
    }
  }
  ~WorkFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  const std::filesystem::path& path() const { return m_path; }

private:
  std::filesystem::path m_path;
};

// Why the engine could not be started. QProcess only says that it failed, so the cause execve(2)
// met is found again on the file: missing (or a missing folder on the way), not executable, a
// folder. When the file looks executable the cause lies inside it (a wrong format, a missing
// interpreter) and QProcess's own text is all there is to tell.
[[noreturn]] void throwStartFailure(const QString& program, const QString& processError) {
  const std::string what = "cannot start " + program.toStdString();
  std::string path = program.toStdString();
  if (!program.contains(QLatin1Char('/'))) {
    path = QStandardPaths::findExecutable(program).toStdString();
    if (path.empty()) {
      throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory), what);
    }
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    throw std::system_error(errno, std::generic_category(), what);
  }
  if (S_ISDIR(info.st_mode)) {
    throw std::system_error(std::make_error_code(std::errc::permission_denied), what);
  }
  if (::access(path.c_str(), X_OK) != 0) {
    throw std::system_error(errno, std::generic_category(), what);
  }
  throw std::runtime_error(what + ": " + processError.toStdString());
}

struct EngineExit {
  bool succeeded = false;
};

// Runs in the child between fork and exec (system calls only). The engine gets a process group of
// its own: a terminal signals its whole foreground group on Ctrl+C, and `timeout` its own group,
// and either would end the run of a chunk the program is about to wait for. Outside that group
// nothing ends the engine with us any more, so it is killed when the thread that started it ends
// (the main thread, which is where this program ends).
void detachFromTerminalSignals() {
  const pid_t parent = ::getppid();
  ::setpgid(0, 0);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) {
    ::_exit(127);  // the parent ended before the request was in place
  }
}

// This process's environment confined to `placement`, for QProcess.
QStringList environmentFor(engine_devices::Placement placement) {
  std::vector<std::string> current;
  for (const QString& entry : QProcess::systemEnvironment()) {
    current.push_back(entry.toStdString());
  }
  QStringList result;
  for (const std::string& entry : engine_devices::environment(current, placement)) {
    result.append(QString::fromStdString(entry));
  }
  return result;
}

// The devices `engine --list-devices` reports; an empty list when it cannot say (it does not start,
// fails, outlives its time or prints something else). Blocks; any thread.
engine_devices::DeviceList listDevices(const QString& engine) {
  QProcess process;
  process.setProgram(engine);
  process.setArguments({QStringLiteral("--list-devices")});
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  process.setChildProcessModifier(detachFromTerminalSignals);
  process.start(QIODevice::ReadOnly);
  if (!process.waitForFinished(static_cast<int>(listingTimeLimit.count()))) {
    process.kill();
    process.waitForFinished(-1);
    qWarning("%s --list-devices gave no list: %s", qPrintable(engine), qPrintable(process.errorString()));
    return {};
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    qWarning("%s --list-devices failed", qPrintable(engine));
    return {};
  }
  try {
    return engine_devices::parseList(process.readAllStandardOutput().toStdString());
  } catch (const std::exception& error) {
    qWarning("%s --list-devices: %s", qPrintable(engine), error.what());
    return {};
  }
}

// Runs the engine once, in `environment` (inherited when empty), and waits for its exit. A
// signalled `stop` or the end of `timeLimit` terminates it (and kills it when it does not exit in
// time); the caller checks `stop` afterwards.
QCoro::Task<EngineExit> runEngine(QString program, QStringList arguments, QStringList environment,
                                  std::chrono::milliseconds timeLimit, std::stop_token stop) {
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  if (!environment.isEmpty()) {
    process.setEnvironment(environment);
  }
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  process.setChildProcessModifier(detachFromTerminalSignals);
  process.start(QIODevice::ReadOnly);
  // Only waits for the exec of the forked child to succeed or fail: a matter of milliseconds.
  if (!process.waitForStarted(-1)) {
    throwStartFailure(program, process.errorString());
  }
  const auto stopEngine = [&process] {
    if (process.state() == QProcess::NotRunning) {
      return;
    }
    process.terminate();
    QTimer::singleShot(killDelay, &process, [&process] {
      if (process.state() != QProcess::NotRunning) {
        process.kill();
      }
    });
  };
  const std::stop_callback onStop(stop, [&process, stopEngine] {
    if (QThread::currentThread() == process.thread()) {
      stopEngine();
    } else {
      QMetaObject::invokeMethod(&process, stopEngine, Qt::QueuedConnection);
    }
  });
  // A hung engine would keep recognition busy for good.
  bool timedOut = false;
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, &process, [&timedOut, stopEngine] {
    timedOut = true;
    stopEngine();
  });
  deadline.start(timeLimit);
  if (process.state() != QProcess::NotRunning) {
    auto exited = qCoro(process);
    co_await exited.waitForFinished(std::chrono::milliseconds(-1));
  }
  co_return EngineExit{!timedOut && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0};
}

void throwIfStopped(const std::stop_token& stop) {
  if (stop.stop_requested()) {
    throw Cancelled();
  }
}

}  // namespace

WhisperRecognitionService::Settings WhisperRecognitionService::Settings::fromEnvironment() {
  return Settings{engine::whisperCliPath(),          engine::modelFile(),
                  engine::modelIdentity(),           std::chrono::milliseconds{30'000},
                  std::chrono::milliseconds{20'000}, engine::residentEnginePath()};
}

std::chrono::milliseconds WhisperRecognitionService::Settings::timeLimit(std::size_t pcmBytes) const {
  return timeLimitBase + std::chrono::duration_cast<std::chrono::milliseconds>(chunks::seconds(pcmBytes) *
                                                                               timeLimitPerAudioSecond);
}

WhisperRecognitionService::WhisperRecognitionService()
    : WhisperRecognitionService(Settings::fromEnvironment()) {}

WhisperRecognitionService::WhisperRecognitionService(Settings settings) : m_settings(std::move(settings)) {
  if (!m_settings.residentEnginePath.isEmpty()) {
    m_resident =
        std::make_shared<ResidentEngine>(m_settings.residentEnginePath.toStdString(), m_settings.modelFile);
  }
  // Ends the resident engine, and frees its model's memory, when no chunk has come for a while.
  m_residentIdle.setSingleShot(true);
  QObject::connect(&m_residentIdle, &QTimer::timeout, [this] {
    if (m_resident) {
      m_residentThread.post([engine = m_resident] { engine->end(); });
    }
  });
}

WhisperRecognitionService::~WhisperRecognitionService() {
  if (m_resident) {
    m_resident->interrupt();
    m_residentThread.post([engine = m_resident] { engine->end(); });
  }
}

int WhisperRecognitionService::residentThreads() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  const int processors = ::sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
  return std::clamp(processors, 1, 4);
}

pid_t WhisperRecognitionService::residentEnginePid() const { return m_resident ? m_resident->pid() : 0; }

QCoro::Task<void> WhisperRecognitionService::verifyModel() {
  if (m_verified) {
    co_return;
  }
  if (!m_check) {
    m_check = BackgroundJob<bool>::start(*QThreadPool::globalInstance(),
                                         [file = m_settings.modelFile, identity = m_settings.model] {
                                           return modelFileMatches(file, identity);
                                         });
  }
  const std::shared_ptr<BackgroundJob<bool>> check = m_check;
  const auto forget = qScopeGuard([this, &check] {
    if (m_check == check) {
      m_check.reset();  // a failed check is repeated by the next call
    }
  });
  co_await check->finished();
  if (!check->value()) {
    throw NativeError::message(messages::whisperModelInvalid);
  }
  m_verified = true;
}

QCoro::Task<void> WhisperRecognitionService::findDevices() {
  if (m_devices || m_settings.residentEnginePath.isEmpty()) {
    co_return;
  }
  if (!m_listing) {
    m_listing = BackgroundJob<engine_devices::DeviceList>::start(
        *QThreadPool::globalInstance(), [engine = m_settings.residentEnginePath] { return listDevices(engine); });
  }
  const std::shared_ptr<BackgroundJob<engine_devices::DeviceList>> listing = m_listing;
  co_await listing->finished();
  if (!m_devices) {
    m_devices = listing->value();
    if (m_devicesChanged) {
      m_devicesChanged();
    }
  }
}

void WhisperRecognitionService::setPreferredDevice(std::string name) {
  if (name == m_preferredDevice) {
    return;
  }
  m_preferredDevice = std::move(name);
  m_gpuFailed = false;  // a device picked anew gets its own chance
  if (m_devicesChanged) {
    m_devicesChanged();
  }
}

std::optional<engine_devices::Device> WhisperRecognitionService::deviceInUse() const {
  if (m_gpuFailed || !m_devices) {
    return std::nullopt;
  }
  return engine_devices::choose(m_devices->devices, m_preferredDevice);
}

engine_devices::Placement WhisperRecognitionService::placement(bool cpuOnly) const {
  using Mode = engine_devices::Placement::Mode;
  if (cpuOnly || m_gpuFailed) {
    return {Mode::processor};
  }
  if (!m_devices) {
    return {Mode::inherited};
  }
  const std::optional<engine_devices::Device> device = deviceInUse();
  return device ? engine_devices::Placement{Mode::device, device->index} : engine_devices::Placement{Mode::processor};
}

engine_protocol::Request WhisperRecognitionService::residentRequest(const std::string& language,
                                                                    engine_devices::Placement placement,
                                                                    double seconds, bool interim) const {
  return {language, placement.mode != engine_devices::Placement::Mode::processor, residentThreads(),
          engine_protocol::audioContextFor(seconds), interim};
}

void WhisperRecognitionService::gpuFailed() {
  if (!m_gpuFailed) {
    m_gpuFailed = true;
    if (m_devicesChanged) {
      m_devicesChanged();
    }
  }
}

QCoro::Task<std::vector<TranscriptEntry>> WhisperRecognitionService::transcribe(
    std::filesystem::path pcm, std::int64_t index, std::string language, bool cpuOnly, std::stop_token stop) {
  throwIfStopped(stop);
  co_await verifyModel();
  co_await findDevices();
  throwIfStopped(stop);

  std::string chunk = AtomicFile::readBytes(pcm);
  if (isSilent(chunk)) {
    co_return std::vector<TranscriptEntry>{};
  }
  if (m_resident) {
    std::optional<std::vector<TranscriptEntry>> entries =
        co_await transcribeResident(chunk, index, language, cpuOnly, stop);
    if (entries) {
      co_return std::move(*entries);
    }
  }
  co_return co_await transcribeWithCli(std::move(chunk), index, std::move(language), cpuOnly,
                                       std::move(stop));
}

QCoro::Task<std::string> WhisperRecognitionService::askResident(engine_protocol::Request request,
                                                                engine_devices::Placement placement,
                                                                std::string chunk, std::stop_token stop) {
  const std::chrono::milliseconds limit = m_settings.timeLimit(chunk.size());
  auto work = [engine = m_resident, request = std::move(request), placement, chunk = std::move(chunk), limit,
               stop = std::move(stop)] { return engine->request(request, chunk, placement, limit, stop); };
  std::string answer = co_await m_residentThread.run(std::move(work));
  m_residentIdle.start(m_settings.residentIdleTime);
  co_return answer;
}

namespace {

// The answer's text tokens, for the loop check. Throws ResidentEngine::Failure for an answer that
// reports an error or is no JSON object; whisper_output::parse judges the rest of its shape.
std::vector<std::int32_t> answerTokens(const std::string& answer) {
  const nlohmann::json json = nlohmann::json::parse(answer, nullptr, false);
  if (!json.is_object()) {
    throw ResidentEngine::Failure("engine answer is not a JSON object");
  }
  if (const auto error = json.find("error"); error != json.end()) {
    throw ResidentEngine::Failure("the engine answered: " +
                                  (error->is_string() ? error->get<std::string>() : error->dump()));
  }
  std::vector<std::int32_t> tokens;
  if (const auto list = json.find("tokens"); list != json.end() && list->is_array()) {
    for (const nlohmann::json& token : *list) {
      if (token.is_number_integer()) {
        tokens.push_back(token.get<std::int32_t>());
      }
    }
  }
  return tokens;
}

}  // namespace

QCoro::Task<std::optional<std::vector<TranscriptEntry>>> WhisperRecognitionService::transcribeResident(
    std::string chunk, std::int64_t index, std::string language, bool cpuOnly, std::stop_token stop) {
  const double seconds = chunks::seconds(chunk.size());
  for (;;) {
    if (!m_resident) {
      co_return std::nullopt;  // given up meanwhile by another chunk's failure
    }
    const engine_devices::Placement where = placement(cpuOnly);
    engine_protocol::Request request = residentRequest(language, where, seconds);
    try {
      std::string answer = co_await askResident(request, where, chunk, stop);
      if (engine_protocol::repeatsItself(answerTokens(answer), seconds) && m_resident) {
        request.audioContext = 0;  // the full window, whose answer is kept whatever it holds
        answer = co_await askResident(request, where, chunk, stop);
        answerTokens(answer);
      }
      co_return whisper_output::parse(answer, index, chunk.size());
    } catch (const Cancelled&) {
      throw;
    } catch (const std::exception& failure) {
      throwIfStopped(stop);
      qWarning("the resident engine failed on chunk %lld: %s", static_cast<long long>(index), failure.what());
      if (m_resident) {
        m_residentThread.post([engine = m_resident] { engine->end(); });
      }
      if (request.useGpu) {
        gpuFailed();  // this chunk again on the processor, and every later one
        continue;
      }
      if (++m_residentFailures >= 2 && m_resident) {
        m_resident->interrupt();
        m_resident.reset();
        if (m_residentGivenUpNotice) {
          m_residentGivenUpNotice();
        }
      }
      co_return std::nullopt;
    }
  }
}

QCoro::Task<std::optional<std::string>> WhisperRecognitionService::transcribeInterim(std::string pcm,
                                                                                     std::string language,
                                                                                     bool cpuOnly,
                                                                                     std::stop_token stop) {
  if (!m_resident || stop.stop_requested()) {
    co_return std::nullopt;
  }
  engine_devices::Placement where{engine_devices::Placement::Mode::processor};  // set once it is asked
  try {
    co_await verifyModel();  // the first look may come before the first chunk
    co_await findDevices();
    if (!m_resident) {
      co_return std::nullopt;
    }
    where = placement(cpuOnly);
    const engine_protocol::Request request =
        residentRequest(language, where, chunks::seconds(pcm.size()), /*interim=*/true);
    const std::string answer = co_await askResident(request, where, pcm, stop);
    answerTokens(answer);
    std::string text;
    for (const TranscriptEntry& entry : whisper_output::parse(answer, 0, pcm.size())) {
      text += (text.empty() ? "" : " ") + entry.text;
    }
    co_return text;
  } catch (const Cancelled&) {
    co_return std::nullopt;
  } catch (const std::exception& failure) {
    qWarning("the resident engine failed on an interim caption: %s", failure.what());
    if (m_resident) {
      m_residentThread.post([engine = m_resident] { engine->end(); });
    }
    if (where.mode != engine_devices::Placement::Mode::processor) {
      gpuFailed();  // a device that fails a look would fail the chunk too
    }
    co_return std::nullopt;
  }
}

QCoro::Task<std::vector<TranscriptEntry>> WhisperRecognitionService::transcribeWithCli(
    std::string chunk, std::int64_t index, std::string language, bool cpuOnly, std::stop_token stop) {
  const WorkFolder folder;
  const std::filesystem::path input = folder.path() / "audio.wav";
  const std::filesystem::path outputBase = folder.path() / "result";
  writeScratchFile(input, wave::wave(chunk));

  // The arguments are made outside the co_await expression: GCC 12 mishandles temporaries there.
  QStringList arguments = engineArguments(m_settings.modelFile, input, language, outputBase, cpuOnly);
  QStringList environment = environmentFor(placement(cpuOnly));
  const EngineExit exit = co_await runEngine(m_settings.enginePath, std::move(arguments), std::move(environment),
                                             m_settings.timeLimit(chunk.size()), stop);
  throwIfStopped(stop);
  if (!exit.succeeded) {
    if (!cpuOnly) {
      co_return co_await transcribeWithCli(std::move(chunk), index, std::move(language), true, stop);
    }
    throw NativeError::message(messages::whisperFailed);
  }

  // The engine can exit 0 without writing its result (an unknown language, for one): reading the
  // missing file then fails, so that never passes for an empty transcript.
  std::filesystem::path resultFile = outputBase;
  resultFile += ".json";
  const std::string result = AtomicFile::readBytes(resultFile);
  co_return whisper_output::parse(result, index, chunk.size());
}

QStringList WhisperRecognitionService::engineArguments(const std::filesystem::path& model,
                                                       const std::filesystem::path& input,
                                                       const std::string& language,
                                                       const std::filesystem::path& outputBase,
                                                       bool cpuOnly) {
  QStringList arguments{QStringLiteral("-m"),          pathText(model),
                        QStringLiteral("-f"),          pathText(input),
                        QStringLiteral("-l"),          QString::fromStdString(language),
                        QStringLiteral("-oj"),         QStringLiteral("-of"),
                        pathText(outputBase),          QStringLiteral("-np"),
                        QStringLiteral("-nt"),         QStringLiteral("-t"),
                        QString::number(engineThreads)};
  if (cpuOnly) {
    arguments.append(QStringLiteral("-ng"));
  }
  return arguments;
}

bool WhisperRecognitionService::isSilent(std::string_view pcm) {
  if (pcm.size() < minimumChunkBytes) {
    return true;
  }
  for (std::size_t i = 0; i + 1 < pcm.size(); i += 2) {
    const auto sample =
        static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<unsigned char>(pcm[i])) |
                                  static_cast<std::uint16_t>(static_cast<unsigned char>(pcm[i + 1]) << 8));
    if (sample > silenceLevel || sample < -silenceLevel) {
      return false;
    }
  }
  return true;
}

}  // namespace sayloom
