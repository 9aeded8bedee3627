#pragma once
// One run of playback: a note's timeline from a position, at a speed, to an AudioSink. A worker
// thread reads the chunks ahead (about a second), time-stretches them with SoundTouch when the
// speed is not 1 (the pitch stays), and hands the samples to the sink's real-time callback through
// the lock-free ring. Seeking, pausing and a new speed are a new run, which starts with a tenth of
// a second of silence; the timeline is continuous, so chunk boundaries play without a gap.
//
// Threads: made, started, asked for its position and destroyed on one thread (the main thread of
// the app or the command line). The events run on the worker thread or the sound server's thread:
// they must be quick, must not throw, and must hand over to the owner's thread themselves.
//
// Errors: start throws platform::SourceError when the output cannot be opened.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "core/note_timeline.h"
#include "platform/audio_sink.h"

struct sl_ring;

namespace sayloom {

class PlaybackStream {
public:
  enum class Event {
    finished,    // the last sample reached the output
    outputLost,  // the sound server went away or ended the stream
    audioGone,   // the note's audio folder vanished while playing (the note was deleted)
  };
  using EventHandler = std::function<void(Event)>;

  // Slowest and fastest speeds offered.
  static constexpr double minSpeed = 0.75;
  static constexpr double maxSpeed = 2.0;

  PlaybackStream(std::unique_ptr<platform::AudioSink> sink, std::filesystem::path audioFolder,
                 chunks::Timeline timeline, std::int64_t fromSample, double speed, EventHandler events);
  // Stops the output and joins the worker.
  ~PlaybackStream();
  PlaybackStream(const PlaybackStream&) = delete;
  PlaybackStream& operator=(const PlaybackStream&) = delete;

  void start();
  // The timeline sample being heard now (what the output has taken, mapped back through the speed).
  std::int64_t position() const;
  std::int64_t totalSamples() const { return m_total; }
  // Chunks that were missing while reading (listed but unreadable).
  std::int64_t unreadableChunks() const { return m_unreadable.load(); }

private:
  void work(const std::stop_token& stop);
  static std::size_t fill(void* context, float* out, std::size_t frames);
  void report(Event event);

  std::unique_ptr<platform::AudioSink> m_sink;
  std::filesystem::path m_audioFolder;
  chunks::Timeline m_timeline;  // the worker's alone once started
  std::int64_t m_from;
  std::int64_t m_total;
  double m_speed;
  EventHandler m_events;
  sl_ring* m_ring = nullptr;
  std::atomic<std::uint64_t> m_produced{0};  // output samples pushed (worker)
  std::atomic<std::uint64_t> m_consumed{0};  // output samples taken (sound server's thread)
  std::atomic<bool> m_ended{false};          // every output sample is in the ring
  std::atomic<bool> m_reported{false};
  std::atomic<std::int64_t> m_unreadable{0};
  std::jthread m_worker;
};

}  // namespace sayloom
