// Feeds arbitrary bytes to the waveform cache's reader, as if they were a note's cache file. The
// reader may refuse (nothing), never crash; what it accepts must be exactly what its writer would
// have written for that audio, with a peak for every bin of the timeline.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/waveform.h"

namespace {

namespace wf = sayloom::waveform;

void check(const std::string& bytes, const wf::Stamp& stamp) {
  const std::optional<wf::Overview> overview = wf::decode(bytes, stamp);
  if (!overview) {
    return;
  }
  const auto bins =
      static_cast<std::size_t>((overview->totalSamples + wf::samplesPerBin - 1) / wf::samplesPerBin);
  if (overview->totalSamples < 0 || overview->peaks.size() != bins || wf::encode(stamp, *overview) != bytes) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  check(bytes, {});
  check(bytes, {{0, 256'000, 1'700'000'000'000'000'000}, {1, 3'200, 1'700'000'000'000'000'001}});
  // A cache written for that audio, with the input as its peaks, must read back whole.
  wf::Overview overview;
  overview.peaks.assign(size / 2, 0);
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    overview.peaks[i / 2] = static_cast<std::uint16_t>(data[i] | (data[i + 1] << 8));
  }
  overview.totalSamples = static_cast<std::int64_t>(overview.peaks.size()) * wf::samplesPerBin;
  const wf::Stamp stamp{{0, size, 7}};
  const std::optional<wf::Overview> back = wf::decode(wf::encode(stamp, overview), stamp);
  if (!back || !(*back == overview)) {
    std::abort();
  }
  return 0;
}
