#pragma once
// A note for the playback tests: a rising tone (a chirp, so that every place in it is unlike
// every other) written as the recorder writes chunk files, and helpers to find it again in what
// the sound server played.
#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/chunk_files.h"
#include "core/data_paths.h"
#include "core/native_note.h"
#include "support/file_bytes.h"

namespace sayloom::test {

// `seconds` of a tone rising from 200 Hz to 1,200 Hz at half of full scale, 16 kHz.
inline std::vector<std::int16_t> chirp(double seconds) {
  const auto count = static_cast<std::size_t>(seconds * 16'000);
  std::vector<std::int16_t> samples(count);
  double phase = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / 16'000;
    phase += 2 * M_PI * (200.0 + 100.0 * t) / 16'000;
    samples[i] = static_cast<std::int16_t>(std::lround(16'384 * std::sin(phase)));
  }
  return samples;
}

// Writes `samples` as note `id`'s chunk files under `root` (8 s per chunk); returns the note id.
inline std::string writeNoteAudio(const std::filesystem::path& root,
                                  const std::vector<std::int16_t>& samples) {
  const std::string id = NativeNote().id;
  const std::filesystem::path folder = DataPaths::audioDirectory(id, root);
  std::filesystem::create_directories(folder);
  for (std::size_t at = 0, index = 0; at < samples.size(); at += 128'000, ++index) {
    const std::size_t count = std::min<std::size_t>(128'000, samples.size() - at);
    std::string bytes(count * 2, '\0');
    std::memcpy(bytes.data(), samples.data() + at, bytes.size());
    writeFile(folder / chunks::fileName(static_cast<std::int64_t>(index)), bytes);
  }
  return id;
}

// Records the default output's monitor as 16 kHz mono 16-bit samples while it lives.
class MonitorRecording {
public:
  MonitorRecording() {
    m_process.start(QStringLiteral("parec"),
                    {QStringLiteral("--device=@DEFAULT_MONITOR@"), QStringLiteral("--rate=16000"),
                     QStringLiteral("--channels=1"), QStringLiteral("--format=s16le"),
                     QStringLiteral("--raw"), QStringLiteral("--latency-msec=250")});
    m_process.waitForStarted();
    QTest::qWait(400);  // the stream is running before anything plays
  }
  // Stops recording and gives the samples.
  std::vector<std::int16_t> finish() {
    QTest::qWait(300);
    m_process.terminate();
    m_process.waitForFinished(5'000);
    const QByteArray bytes = m_process.readAllStandardOutput();
    std::vector<std::int16_t> samples(static_cast<std::size_t>(bytes.size()) / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
  }

private:
  QProcess m_process;
};

// The first and one past the last sample louder than a tenth of full scale; {0, 0} for none.
inline std::pair<std::size_t, std::size_t> soundingPart(const std::vector<std::int16_t>& samples) {
  std::size_t first = samples.size();
  std::size_t last = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (std::abs(samples[i]) > 3'277) {
      first = std::min(first, i);
      last = i + 1;
    }
  }
  return first < last ? std::pair{first, last} : std::pair<std::size_t, std::size_t>{0, 0};
}

// Normalised correlation of `count` samples of `a` from `atA` and of `b` from `atB` (0 outside).
inline double correlation(const std::vector<std::int16_t>& a, std::ptrdiff_t atA,
                          const std::vector<std::int16_t>& b, std::ptrdiff_t atB, std::size_t count) {
  double ab = 0;
  double aa = 0;
  double bb = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::ptrdiff_t ia = atA + static_cast<std::ptrdiff_t>(i);
    const std::ptrdiff_t ib = atB + static_cast<std::ptrdiff_t>(i);
    const double x =
        ia >= 0 && ia < static_cast<std::ptrdiff_t>(a.size()) ? a[static_cast<std::size_t>(ia)] : 0.0;
    const double y =
        ib >= 0 && ib < static_cast<std::ptrdiff_t>(b.size()) ? b[static_cast<std::size_t>(ib)] : 0.0;
    ab += x * y;
    aa += x * x;
    bb += y * y;
  }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

}  // namespace sayloom::test
