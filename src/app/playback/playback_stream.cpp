// A playback run: chunk reading and time-stretching on a worker, the sound server pulling samples.
#include "app/playback/playback_stream.h"

#include <SoundTouch.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "audioring/sl_ring.h"

namespace sayloom {

namespace {

constexpr std::uint64_t ringSamples = 16'000;  // one second ahead of the output
constexpr std::size_t readBlock = 800;         // 50 ms of the timeline per step
constexpr float scale = 1.0F / 32768.0F;
// Silence ahead of the first sample of a run. A new stream makes the server rewind what it had
// already mixed so that it is heard at once; the default output's monitor (what a recording of
// system audio hears) has passed that stretch on already and would lose the stream's first tens
// of milliseconds. Silence is lost there instead.
constexpr std::uint64_t leadIn = 1'600;  // 100 ms

}  // namespace

PlaybackStream::PlaybackStream(std::unique_ptr<platform::AudioSink> sink, std::filesystem::path audioFolder,
                               chunks::Timeline timeline, std::int64_t fromSample, double speed,
                               EventHandler events)
    : m_sink(std::move(sink)),
      m_audioFolder(std::move(audioFolder)),
      m_timeline(std::move(timeline)),
      m_from(std::clamp<std::int64_t>(fromSample, 0, m_timeline.totalSamples())),
      m_total(m_timeline.totalSamples()),
      m_speed(std::clamp(speed, minSpeed, maxSpeed)),
      m_events(std::move(events)),
      m_ring(sl_ring_create(ringSamples)) {
  if (m_ring == nullptr) {
    throw std::bad_alloc();
  }
}

PlaybackStream::~PlaybackStream() {
  m_sink->stop();
  if (m_worker.joinable()) {
    m_worker.request_stop();
    m_worker.join();
  }
  sl_ring_destroy(m_ring);
}

void PlaybackStream::start() {
  // The ring is filled before the output asks for its first samples.
  m_worker = std::jthread([this](const std::stop_token& stop) { work(stop); });
  m_sink->start(&PlaybackStream::fill, this, [this](platform::SinkEvent) { report(Event::outputLost); });
}

std::int64_t PlaybackStream::position() const {
  const std::uint64_t consumed = m_consumed.load(std::memory_order_relaxed);
  const auto played = static_cast<double>(consumed > leadIn ? consumed - leadIn : 0);
  return std::min(m_total, m_from + static_cast<std::int64_t>(std::llround(played * m_speed)));
}

void PlaybackStream::report(Event event) {
  if (!m_reported.exchange(true)) {
    m_events(event);
  }
}

std::size_t PlaybackStream::fill(void* context, float* out, std::size_t frames) {
  auto* self = static_cast<PlaybackStream*>(context);
  const auto got = static_cast<std::size_t>(sl_ring_pop(self->m_ring, out, frames));
  self->m_consumed.fetch_add(got, std::memory_order_relaxed);
  return got;
}

void PlaybackStream::work(const std::stop_token& stop) {
  const bool stretch = m_speed != 1.0;
  soundtouch::SoundTouch stretcher;
  if (stretch) {
    stretcher.setSampleRate(platform::AudioSink::rate);
    stretcher.setChannels(1);
    stretcher.setTempo(m_speed);
  }
  std::vector<std::int16_t> samples(readBlock);
  std::vector<float> input(readBlock);
  std::vector<float> output(ringSamples);
  std::int64_t at = m_from;
  bool flushed = false;
  std::size_t pending = 0;  // output samples waiting for room in the ring

  const auto push = [&](std::size_t count) {
    const float* planes[] = {output.data()};
    sl_ring_push(m_ring, planes, 1, static_cast<std::uint32_t>(count));
    m_produced.fetch_add(count, std::memory_order_relaxed);
  };
  const auto room = [&] { return ringSamples - (m_produced.load() - m_consumed.load()); };
  std::fill_n(output.begin(), leadIn, 0.0F);
  pending = leadIn;

  while (!stop.stop_requested()) {
    if (pending > 0) {
      if (room() < pending) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      push(pending);
      pending = 0;
    }
    if (flushed) {
      m_ended = true;
      if (m_consumed.load() >= m_produced.load()) {
        report(Event::finished);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    if (at >= m_total) {
      if (stretch) {
        stretcher.flush();
        pending = stretcher.receiveSamples(output.data(), static_cast<unsigned>(output.size()));
      }
      flushed = true;
      continue;
    }
    const std::size_t count = std::min<std::size_t>(readBlock, static_cast<std::size_t>(m_total - at));
    const std::int64_t unreadableBefore = m_timeline.unreadable();
    m_timeline.read(at, std::span(samples).first(count));
    if (m_timeline.unreadable() != unreadableBefore) {
      m_unreadable = m_timeline.unreadable();
      std::error_code error;
      if (!std::filesystem::is_directory(m_audioFolder, error)) {
        report(Event::audioGone);
        return;
      }
    }
    at += static_cast<std::int64_t>(count);
    if (stretch) {
      std::transform(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(count), input.begin(),
                     [](std::int16_t s) { return static_cast<float>(s) * scale; });
      stretcher.putSamples(input.data(), static_cast<unsigned>(count));
      pending = stretcher.receiveSamples(output.data(), static_cast<unsigned>(output.size()));
    } else {
      std::transform(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(count), output.begin(),
                     [](std::int16_t s) { return static_cast<float>(s) * scale; });
      pending = count;
    }
  }
}

}  // namespace sayloom
