// What the resident engine saves on one chunk against starting whisper-cli for it.
//
// Subject: WhisperRecognitionService::transcribe on one 8-second chunk with sound through the
// resident engine (SAYLOOM_RESIDENT_ENGINE_PATH), already started and holding the model: the request
// with the encoder window sized to the chunk, the answer, the mapping.
// Baseline: whisper-cli (SAYLOOM_ENGINE_PATH) started on the same chunk as a WAV file with the
// command line the service gives it, and waited for: process start, model load, full window.
// Both use the tiny test model of the fixtures folder; the three are timed in turn in the same
// iterations, so load from elsewhere on the machine falls on all alike.
//
//   ratio engine_rtf = resident seconds / whisper-cli seconds   (lower is better; target <= 0.4)
//   ratio engine_rtf_full_window = the resident engine with the full 30-second window / whisper-cli
//                                  (information: the share of the gain that keeping the model gives)
#include <QCoreApplication>
#include <QProcess>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/recognition/resident_engine.h"
#include "app/recognition/whisper_recognition_service.h"
#include "core/chunk_files.h"
#include "core/wave.h"
#include "ratio.h"
#include "support/engine_fixture.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t chunkBytes = sayloom::chunks::bytesPerChunk;
constexpr sayloom::engine_devices::Placement processorOnly{sayloom::engine_devices::Placement::Mode::processor};

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Setup {
  sayloom::test::TempDir dir;
  std::string pcm;
  fs::path chunk;
  fs::path wav;
  fs::path model;
};

void runTrio(benchmark::State& state, Setup& setup, sayloom::WhisperRecognitionService& service,
             sayloom::ResidentEngine& fullWindow) {
  double cli = 0;
  double resident = 0;
  double full = 0;
  // On the processor, as the service runs here (no graphics device on the bench machines).
  const sayloom::engine_protocol::Request fullRequest{
      "en", false, sayloom::WhisperRecognitionService::residentThreads(), 0};
  for (auto _ : state) {
    QProcess engine;
    engine.setProgram(SAYLOOM_ENGINE_PATH);
    engine.setArguments(sayloom::WhisperRecognitionService::engineArguments(setup.model, setup.wav, "en",
                                                                            setup.dir / "direct", false));
    engine.setStandardInputFile(QProcess::nullDevice());
    engine.setStandardOutputFile(QProcess::nullDevice());
    engine.setStandardErrorFile(QProcess::nullDevice());
    auto start = Clock::now();
    engine.start();
    engine.waitForFinished(-1);
    cli += seconds(Clock::now() - start);

    start = Clock::now();
    sayloom::test::runTask(service.transcribe(setup.chunk, 0, "en", false));
    resident += seconds(Clock::now() - start);

    start = Clock::now();
    fullWindow.request(fullRequest, setup.pcm, processorOnly, std::chrono::minutes(10), {});
    full += seconds(Clock::now() - start);
  }
  state.counters["cli_s"] = cli;
  state.counters["resident_s"] = resident;
  state.counters["full_s"] = full;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Setup setup;
  const std::string samples = sayloom::test::wavSamples(sayloom::test::fixture("zeb.wav"));
  if (samples.size() < chunkBytes || !fs::exists(SAYLOOM_ENGINE_PATH) ||
      !fs::exists(SAYLOOM_RESIDENT_ENGINE_PATH)) {
    std::fprintf(stderr, "needs the fixtures folder, whisper-cli and sayloom-engine\n");
    return 1;
  }
  setup.pcm = samples.substr(0, chunkBytes);
  setup.chunk = setup.dir / "00000000.pcm";
  setup.wav = setup.dir / "audio.wav";
  setup.model = setup.dir / "whisper-test-model.bin";
  sayloom::test::writeFile(setup.chunk, setup.pcm);
  sayloom::test::writeFile(setup.wav, sayloom::wave::wave(setup.pcm));
  fs::copy_file(sayloom::test::fixture("whisper-test-model.bin"), setup.model);

  sayloom::WhisperRecognitionService::Settings settings{
      SAYLOOM_ENGINE_PATH, setup.model,
      sayloom::engine::ModelIdentity{sayloom::test::testModelSize, sayloom::test::testModelSha256}};
  settings.residentEnginePath = SAYLOOM_RESIDENT_ENGINE_PATH;
  sayloom::WhisperRecognitionService service(settings);
  sayloom::ResidentEngine fullWindow(SAYLOOM_RESIDENT_ENGINE_PATH, setup.model);
  // Both engines start and load the model before the timing.
  sayloom::test::runTask(service.transcribe(setup.chunk, 0, "en", false));
  fullWindow.request({"en", false, 1, 0}, setup.pcm, processorOnly, std::chrono::minutes(10), {});

  benchmark::RegisterBenchmark("engine_trio",
                               [&](benchmark::State& state) { runTrio(state, setup, service, fullWindow); })
      ->Iterations(6)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);

  return sayloom::bench::runAndReport(argc, argv, [](const sayloom::bench::Measurements& m) {
    const auto it = m.find("engine_trio/iterations:6/real_time");
    if (it == m.end()) {
      return;
    }
    const double cli = it->second.counters.at("cli_s");
    sayloom::bench::printRatio("engine_rtf", it->second.counters.at("resident_s") / cli);
    sayloom::bench::printRatio("engine_rtf_full_window", it->second.counters.at("full_s") / cli);
  });
}
