#pragma once
// A sound-server output that pulls 16 kHz mono float samples from a real-time handler.
//
// Threads: start and stop are called by one thread at a time (never from the handlers). The fill
// handler and the event handler run on the sound server's own thread.
//
// Errors: start throws SourceError (platform/audio_source.h) when the server cannot be reached or
// refuses the stream; stop never fails.
#include <cstdint>
#include <functional>

#include "platform/audio_source.h"

namespace sayloom::platform {

// Something that happened to a running output, reported once.
enum class SinkEvent {
  streamStopped,  // the stream failed or the sound server went away
};

// Fills `out` with up to `frames` samples and returns how many it wrote (the rest plays as
// silence). It runs on the real-time thread: it must not lock, allocate, block or throw.
using FillHandler = std::size_t (*)(void* context, float* out, std::size_t frames);
using SinkEventHandler = std::function<void(SinkEvent)>;

class AudioSink {
public:
  static constexpr std::uint32_t rate = 16'000;

  virtual ~AudioSink() = default;
  // Connects and starts playing what `fill` hands over to the default output; returns once the
  // stream runs.
  virtual void start(FillHandler fill, void* context, SinkEventHandler events) = 0;
  // Ends the stream at once (what the server still holds is dropped) and disconnects; after it no
  // handler runs. Does nothing when not started.
  virtual void stop() noexcept = 0;
};

}  // namespace sayloom::platform
