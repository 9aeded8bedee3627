#pragma once
// An AudioSink on the PulseAudio client library beside the capture's PulseSource: a playback
// stream of 16 kHz mono float samples to the server's default output (the server converts to the
// device's format), on its own threaded main loop. It never spawns a sound server.
//
// Threads: start and stop from one thread at a time; the fill and event handlers run on the main
// loop's thread. The write callback only asks the fill handler for samples: it never locks,
// allocates or blocks.
#include <memory>

#include "platform/audio_sink.h"

namespace sayloom::platform {

class PulseSink final : public AudioSink {
public:
  PulseSink();
  ~PulseSink() override;
  PulseSink(const PulseSink&) = delete;
  PulseSink& operator=(const PulseSink&) = delete;

  void start(FillHandler fill, void* context, SinkEventHandler events) override;
  void stop() noexcept override;

  struct State;

private:
  std::unique_ptr<State> m_state;
};

}  // namespace sayloom::platform
