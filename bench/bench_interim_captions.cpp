// What interim captions buy and cost.
//
// caption_latency. Subject: a recording through the application model on a scripted microphone:
// silence with four tone bursts (1.0, 1.5, 2.0 and 2.5 s long, so that each one's words differ),
// each in a chunk of its own at a different place in it, and the resident engine's stand-in
// answering one word per loud 100 ms frame. For each burst, the seconds from the moment its first
// samples reach the capture to the first caption that shows a word of it. Baseline: the same
// recording with interim captions off, where a word shows when its chunk's final entries arrive.
//   ratio caption_latency = median with interim captions / median without   (lower is better;
//                           target <= 0.3); both medians are printed as information.
//
// interim_cpu. The resident engine (SAYLOOM_RESIDENT_ENGINE_PATH) with the fixtures' test model on
// 24 s of the speech fixture played into the scripted microphone: the engine process's CPU seconds
// (user + system, from /proc) per second recorded, with interim captions on. Printed beside it as
// information: the same with them off.
//   ratio interim_cpu = engine CPU seconds per recorded second, interim on   (target <= 0.6)
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <sstream>

#include "app/app_model.h"
#include "app/recognition/interim_captions.h"
#include "app/recognition/recognition_queue.h"
#include "app/recording/recording_session.h"
#include "app/scripted_audio.h"
#include "app/settings/user_settings.h"
#include "platform/settings_store.h"
#include "ratio.h"
#include "support/engine_fixture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using sayloom::test::ScopedEnv;

// Captions as the windows would receive them, with when they came.
struct TimedCaptions final : sayloom::OverlayWindows {
  explicit TimedCaptions(const QElapsedTimer& clock) : m_clock(clock) {}
  void update(const std::vector<sayloom::OverlayPreset>&, const sayloom::OverlayCaption& caption,
              const sayloom::LayoutMap&) override {
    const QString text = caption.showsInterim() ? caption.interim + caption.tentative : caption.original;
    if (shown.empty() || shown.back().second != text) {
      shown.emplace_back(static_cast<double>(m_clock.nsecsElapsed()) / 1e9, text);
    }
  }
  std::vector<sayloom::ScreenInfo> screens() const override { return {}; }
  std::optional<std::size_t> mainScreen() const override { return std::nullopt; }
  std::vector<std::pair<double, QString>> shown;
  const QElapsedTimer& m_clock;
};

void waitMs(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

void waitUntil(const std::function<bool()>& condition, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!condition() && clock.elapsed() < timeoutMs) {
    waitMs(20);
  }
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Plays `samples` (16 kHz mono) into the scripted source in real time, 100 ms a step, and calls
// `onStep` with the sample position after each step.
void play(sayloom::test::SourceScript& source, const std::vector<float>& samples,
          const std::function<void(std::size_t)>& onStep) {
  constexpr std::size_t step = 1'600;
  QElapsedTimer clock;
  clock.start();
  for (std::size_t at = 0; at < samples.size(); at += step) {
    const std::size_t end = std::min(samples.size(), at + step);
    source.push(std::vector<float>(samples.begin() + static_cast<std::ptrdiff_t>(at),
                                   samples.begin() + static_cast<std::ptrdiff_t>(end)));
    onStep(at);
    const qint64 due = static_cast<qint64>(end * 1000 / 16'000);
    waitMs(static_cast<int>(std::max<qint64>(1, due - clock.elapsed())));
  }
}

struct Run {
  std::unique_ptr<sayloom::AppModel> model;
  sayloom::test::SourceScript source;
  sayloom::test::ConverterScript converter;
  TimedCaptions* captions = nullptr;
  QElapsedTimer clock;
};

std::unique_ptr<Run> startRun(bool interim) {
  auto run = std::make_unique<Run>();
  run->clock.start();
  sayloom::AppServices services;
  auto settings = std::make_unique<sayloom::platform::MemorySettingsStore>();
  settings->setInterimCaptions(interim);
  services.settings = std::move(settings);
  auto captions = std::make_unique<TimedCaptions>(run->clock);
  run->captions = captions.get();
  services.overlays = std::move(captions);
  services.makeCapture = [raw = run.get()] {
    return sayloom::test::scriptedCapture(raw->source, raw->converter);
  };
  run->model = std::make_unique<sayloom::AppModel>(std::move(services));
  QCoro::waitFor(run->model->waitUntilLoaded());
  QCoro::waitFor(run->model->startRecording());
  return run;
}

void finishRun(Run& run) {
  QCoro::waitFor(run.model->stopRecording());
  waitUntil([&] { return !run.model->recognition().recognizing(); }, 120'000);
  QCoro::waitFor(run.model->shutdown());
}

// The latency of each burst's first caption, in seconds.
std::vector<double> burstLatencies(bool interim) {
  constexpr double bursts[][2] = {{1.0, 1.0}, {10.3, 1.5}, {20.1, 2.0}, {27.0, 2.5}};  // onset, length
  std::vector<float> samples(static_cast<std::size_t>(31.0 * 16'000), 0.0F);
  for (const auto& burst : bursts) {
    for (std::size_t i = 0; i < static_cast<std::size_t>(burst[1] * 16'000); ++i) {
      samples[static_cast<std::size_t>(burst[0] * 16'000) + i] = 0.3F * ((i / 20) % 2 == 0 ? 1.0F : -1.0F);
    }
  }
  std::unique_ptr<Run> run = startRun(interim);
  std::vector<double> onsets;
  play(run->source, samples, [&](std::size_t at) {
    for (const auto& burst : bursts) {
      const auto start = static_cast<std::size_t>(burst[0] * 16'000);
      if (at <= start && start < at + 1'600) {
        onsets.push_back(static_cast<double>(run->clock.nsecsElapsed()) / 1e9);
      }
    }
  });
  finishRun(*run);
  std::vector<double> latencies;
  for (const double onset : onsets) {
    QString before;
    for (const auto& [at, text] : run->captions->shown) {
      if (at <= onset) {
        before = text;
      } else if (!text.isEmpty() && text != before) {
        latencies.push_back(at - onset);
        break;
      }
    }
  }
  return latencies;
}

// The engine's CPU seconds so far: the resident engine child of this process.
double engineCpuSeconds() {
  double total = 0;
  const std::string parent = std::to_string(::getpid());
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) {
      continue;  // not a process (and /proc/net/stat is a folder)
    }
    const std::string stat = sayloom::test::readFile(entry.path() / "stat");
    const std::size_t close = stat.rfind(')');
    if (stat.find("(sayloom-engine)") == std::string::npos || close == std::string::npos) {
      continue;
    }
    std::istringstream fields(stat.substr(close + 2));
    std::vector<std::string> field{std::istream_iterator<std::string>(fields), {}};
    if (field.size() > 12 && field[1] == parent) {
      total += (std::stod(field[11]) + std::stod(field[12])) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }
  }
  return total;
}

double engineCpuPerSecond(bool interim, const std::vector<float>& speech) {
  std::unique_ptr<Run> run = startRun(interim);
  double cpu = 0;
  play(run->source, speech, [&](std::size_t) { cpu = std::max(cpu, engineCpuSeconds()); });
  QCoro::waitFor(run->model->stopRecording());
  waitUntil([&] { return !run->model->recognition().recognizing(); }, 120'000);
  cpu = std::max(cpu, engineCpuSeconds());
  QCoro::waitFor(run->model->shutdown());
  return cpu / (static_cast<double>(speech.size()) / 16'000.0);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  sayloom::test::TempDir dir;
  ScopedEnv data("SAYLOOM_DATA_DIR", (dir / "data").c_str());
  ScopedEnv noCli("SAYLOOM_WHISPER_CLI", nullptr);
  ScopedEnv cli("SAYLOOM_ENGINE", nullptr);
  fs::create_directories(dir / "data" / "Models");

  // caption_latency: the stand-in and a stand-in model.
  const std::string model = "a stand-in for the model";
  sayloom::test::writeFile(dir / "data" / "Models" / "ggml-base.bin", model);
  const std::string digest =
      QCryptographicHash::hash(QByteArray::fromStdString(model), QCryptographicHash::Sha256)
          .toHex()
          .toStdString();
  std::vector<double> on;
  std::vector<double> off;
  {
    ScopedEnv size("SAYLOOM_MODEL_SIZE", std::to_string(model.size()).c_str());
    ScopedEnv sha("SAYLOOM_MODEL_SHA256", digest.c_str());
    ScopedEnv engine("SAYLOOM_RESIDENT_ENGINE", SAYLOOM_TEST_FAKES_DIR "/fake-sayloom-engine");
    ScopedEnv words("FAKE_ENGINE_WORDS", "1");
    on = burstLatencies(true);
    off = burstLatencies(false);
  }
  if (on.size() == 4 && off.size() == 4) {
    std::printf("info caption_latency median %.2f s with interim captions, %.2f s without\n", median(on),
                median(off));
    sayloom::bench::printRatio("caption_latency", median(on) / median(off));
  } else {
    std::fprintf(stderr, "caption_latency: %zu and %zu of 4 bursts reached the captions\n", on.size(),
                 off.size());
  }

  // interim_cpu: the real engine and the test model on speech.
  const std::string wav = sayloom::test::wavSamples(sayloom::test::fixture("zeb.wav"));
  if (wav.empty() || !fs::exists(SAYLOOM_RESIDENT_ENGINE_PATH)) {
    std::fprintf(stderr, "interim_cpu needs the fixtures folder and sayloom-engine\n");
    return 1;
  }
  std::vector<float> speech;
  while (speech.size() < 24 * 16'000) {
    for (std::size_t i = 0; i + 1 < wav.size() && speech.size() < 24 * 16'000; i += 2) {
      const auto sample = static_cast<std::int16_t>(static_cast<unsigned char>(wav[i]) |
                                                    (static_cast<unsigned char>(wav[i + 1]) << 8));
      speech.push_back(static_cast<float>(sample) / 32768.0F);
    }
  }
  fs::copy_file(sayloom::test::fixture("whisper-test-model.bin"), dir / "data" / "Models" / "ggml-base.bin",
                fs::copy_options::overwrite_existing);
  ScopedEnv size("SAYLOOM_MODEL_SIZE", std::to_string(sayloom::test::testModelSize).c_str());
  ScopedEnv sha("SAYLOOM_MODEL_SHA256", sayloom::test::testModelSha256);
  ScopedEnv engine("SAYLOOM_RESIDENT_ENGINE", SAYLOOM_RESIDENT_ENGINE_PATH);
  const double withInterim = engineCpuPerSecond(true, speech);
  const double without = engineCpuPerSecond(false, speech);
  std::printf("info interim_cpu engine CPU per recorded second %.3f with interim captions, %.3f without\n",
              withInterim, without);
  sayloom::bench::printRatio("interim_cpu", withInterim);
  return 0;
}
