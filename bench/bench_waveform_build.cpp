// The waveform overview of a one-hour note against reading its chunk files once.
//
// Subject: waveform::build on one hour of audio (450 chunk files of 256,000 bytes): listing, reading
// every chunk through the note's timeline, and the peak of every tenth of a second.
// Baseline: reading the same chunk files once into a buffer, nothing else.
//
//   ratio waveform_build = subject seconds / baseline seconds   (lower is better; target <= 1.5)
//
// Both read from the page cache after the first pass.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/atomic_file.h"
#include "core/chunk_files.h"
#include "core/waveform.h"
#include "ratio.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr int chunkCount = 450;
constexpr std::size_t chunkBytes = sayloom::chunks::bytesPerChunk;

struct Fixture {
  Fixture() {
    fs::create_directories(audio());
    std::string bytes(chunkBytes, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = static_cast<char>(i * 31 % 253);
    }
    for (int i = 0; i < chunkCount; ++i) {
      sayloom::AtomicFile::writeBytes(bytes, audio() / sayloom::chunks::fileName(i));
    }
  }
  fs::path audio() const { return dir / "Audio"; }

  sayloom::test::TempDir dir;
};

Fixture& fixture() {
  static Fixture instance;
  return instance;
}

void BM_ReadChunks(benchmark::State& state) {
  Fixture& f = fixture();
  std::vector<char> buffer(chunkBytes);
  for (auto _ : state) {
    std::size_t total = 0;
    for (int i = 0; i < chunkCount; ++i) {
      const int in = ::open((f.audio() / sayloom::chunks::fileName(i)).c_str(), O_RDONLY | O_CLOEXEC);
      for (ssize_t got; (got = ::read(in, buffer.data(), buffer.size())) > 0;) {
        total += static_cast<std::size_t>(got);
      }
      ::close(in);
    }
    benchmark::DoNotOptimize(total);
  }
}

void BM_WaveformBuild(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    sayloom::waveform::Overview overview = sayloom::waveform::build(f.audio());
    benchmark::DoNotOptimize(overview.peaks.data());
  }
}

BENCHMARK(BM_ReadChunks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_WaveformBuild)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

const sayloom::bench::Measurement* find(const sayloom::bench::Measurements& m, const std::string& prefix) {
  for (const auto& [name, measurement] : m) {
    if (name.rfind(prefix, 0) == 0) {
      return &measurement;
    }
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  return sayloom::bench::runAndReport(argc, argv, [](const sayloom::bench::Measurements& m) {
    const auto* read = find(m, "BM_ReadChunks");
    const auto* build = find(m, "BM_WaveformBuild");
    if (read == nullptr || build == nullptr) {
      return;
    }
    sayloom::bench::printRatio("waveform_build",
                               build->realSecondsPerIteration / read->realSecondsPerIteration);
  });
}
