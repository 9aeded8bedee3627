// The playback stream on libpulse's threaded main loop.
#include "platform/pulse_sink.h"

#include <pulse/pulseaudio.h>
#include <pulse/rtclock.h>

#include <algorithm>
#include <string>
#include <vector>

namespace sayloom::platform {

namespace {

// How long wait() lets the connection or the stream take to settle before start gives up: ten
// seconds, in the microseconds pa_usec_t counts.
constexpr pa_usec_t kTimeout = 10 * PA_USEC_PER_SEC;
// What the server keeps queued ahead of the device: small, so that pause and seek answer at once.
constexpr pa_usec_t kTargetLatency = 100 * PA_USEC_PER_MSEC;

// Holds the threaded main loop's lock for one scope. libpulse calls made from outside the loop
// thread need it so they do not race that thread's callbacks, and pa_threaded_mainloop_wait
// releases it while sleeping.
class LoopLock {
public:
  explicit LoopLock(pa_threaded_mainloop* loop) : m_loop(loop) { pa_threaded_mainloop_lock(m_loop); }
  ~LoopLock() { pa_threaded_mainloop_unlock(m_loop); }
  LoopLock(const LoopLock&) = delete;
  LoopLock& operator=(const LoopLock&) = delete;

private:
  pa_threaded_mainloop* m_loop;
};

}  // namespace

// Shared by start, stop and every callback, which all receive its address as userdata. It lives
// behind a unique_ptr, so the address stays fixed while callbacks hold it.
struct PulseSink::State {
  pa_threaded_mainloop* loop = nullptr;
  pa_context* context = nullptr;
  pa_stream* stream = nullptr;
  FillHandler fill = nullptr;
  void* fillContext = nullptr;
  SinkEventHandler events;
  // `running` becomes true only once the stream is ready, so a failure during start is thrown
  // rather than reported. `stopReported` keeps streamStopped to one report even when both the
  // stream and the context fail.
  bool running = false;
  bool stopReported = false;

  std::string contextError() const {
    return context != nullptr ? pa_strerror(pa_context_errno(context)) : "no sound server context";
  }

  // Must be entered with the loop lock held and a context present. It sleeps on the loop's
  // condition until `done` holds or a real-time timer kTimeout ahead fires; the timer's signal
  // wakes the caller even when the server never answers. The result is done() checked once more
  // after the timer is freed.
  template <typename Done>
  bool wait(Done done) {
    struct Deadline {
      bool expired = false;
      pa_threaded_mainloop* loop;
    } deadline{false, loop};
    pa_time_event* timer = pa_context_rttime_new(
        context, pa_rtclock_now() + kTimeout,
        [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* userdata) {
          auto* d = static_cast<Deadline*>(userdata);
          d->expired = true;
          pa_threaded_mainloop_signal(d->loop, 0);
        },
        &deadline);
    while (!done() && !deadline.expired) {
      pa_threaded_mainloop_wait(loop);
    }
    // The timer is freed whether or not it fired, so no pending event keeps pointing at the
    // stack-held Deadline after return.
    if (timer != nullptr) {
      pa_threaded_mainloop_get_api(loop)->time_free(timer);
    }
    return done();
  }

  void reportStopped() {
    if (running && !stopReported) {
      stopReported = true;
      events(SinkEvent::streamStopped);
    }
  }

  // Every state change signals the loop so that a waiting start re-checks its predicate. Only
  // failed or terminated states report, and only while running.
  static void onContextState(pa_context* context, void* userdata) {
    auto* state = static_cast<State*>(userdata);
    const pa_context_state_t s = pa_context_get_state(context);
    if (s == PA_CONTEXT_FAILED || s == PA_CONTEXT_TERMINATED) {
      state->reportStopped();
    }
    pa_threaded_mainloop_signal(state->loop, 0);
  }

  // Same rule as the context callback: any stream state change wakes wait(); failure or
  // termination reports once, and only after start has finished.
  static void onStreamState(pa_stream* stream, void* userdata) {
    auto* state = static_cast<State*>(userdata);
    const pa_stream_state_t s = pa_stream_get_state(stream);
    if (s == PA_STREAM_FAILED || s == PA_STREAM_TERMINATED) {
      state->reportStopped();
    }
    pa_threaded_mainloop_signal(state->loop, 0);
  }

  // The real-time path: the server's buffer has room for `bytes`; the handler fills it in place.
  static void onWrite(pa_stream* stream, std::size_t bytes, void* userdata) {
    auto* state = static_cast<State*>(userdata);
    // Loops because begin_write may offer less room than asked. Each pass writes whole floats and
    // pads what the handler did not supply with silence: 4000 bytes is 1000 frames, and if fill
    // returns 300 then 700 zeros follow. The min on `filled` keeps a handler that claims more than
    // it was given within the buffer.
    while (bytes >= sizeof(float)) {
      void* data = nullptr;
      std::size_t size = bytes;
      if (pa_stream_begin_write(stream, &data, &size) < 0 || data == nullptr || size < sizeof(float)) {
        return;
      }
      auto* samples = static_cast<float*>(data);
      const std::size_t frames = size / sizeof(float);
      const std::size_t filled = std::min(frames, state->fill(state->fillContext, samples, frames));
      std::fill(samples + filled, samples + frames, 0.0F);
      if (pa_stream_write(stream, data, frames * sizeof(float), nullptr, 0, PA_SEEK_RELATIVE) < 0) {
        return;
      }
      // The min stops `bytes` from wrapping below zero when the server handed over more room than
      // was asked for.
      bytes -= std::min(bytes, frames * sizeof(float));
    }
  }
};

PulseSink::PulseSink() : m_state(std::make_unique<State>()) {}

PulseSink::~PulseSink() { stop(); }

void PulseSink::start(FillHandler fill, void* context, SinkEventHandler events) {
  State& st = *m_state;
  // A non-null loop means a stream from an earlier start still exists; starting again would lose
  // it, so the call is refused.
  if (st.loop != nullptr) {
    throw SourceError(SourceError::Kind::refused, "the output is already playing");
  }
  st.fill = fill;
  st.fillContext = context;
  st.events = std::move(events);
  st.stopReported = false;
  st.loop = pa_threaded_mainloop_new();
  if (st.loop == nullptr) {
    throw SourceError(SourceError::Kind::unreachable, "cannot make the sound server main loop");
  }
  pa_threaded_mainloop_set_name(st.loop, "sayloom-play");
  // This failure is cleaned up by hand before the try block, so the catch's stop only ever sees a
  // loop whose thread did start.
  if (pa_threaded_mainloop_start(st.loop) < 0) {
    pa_threaded_mainloop_free(st.loop);
    st.loop = nullptr;
    throw SourceError(SourceError::Kind::unreachable, "cannot start the sound server main loop");
  }
  try {
    LoopLock lock(st.loop);
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Sayloom");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "kr.tovik.sayloom");
    st.context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(st.loop), "Sayloom", properties);
    pa_proplist_free(properties);
    if (st.context == nullptr) {
      throw SourceError(SourceError::Kind::unreachable, "cannot make a sound server context");
    }
    pa_context_set_state_callback(st.context, &State::onContextState, &st);
    if (pa_context_connect(st.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      throw SourceError(SourceError::Kind::unreachable, st.contextError());
    }
    // The predicate also ends on failed or terminated states, so a refused connection returns at
    // once instead of waiting out kTimeout. The check that follows tells ready apart from failed
    // or timed out.
    const bool ready = st.wait([&] {
      const pa_context_state_t s = pa_context_get_state(st.context);
      return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
    });
    if (!ready || pa_context_get_state(st.context) != PA_CONTEXT_READY) {
      throw SourceError(SourceError::Kind::unreachable, st.contextError());
    }

    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, rate, 1};
    pa_channel_map map;
    pa_channel_map_init_mono(&map);
    pa_proplist* streamProperties = pa_proplist_new();
    pa_proplist_sets(streamProperties, PA_PROP_MEDIA_ROLE, "production");
    st.stream = pa_stream_new_with_proplist(st.context, "Sayloom playback", &spec, &map, streamProperties);
    pa_proplist_free(streamProperties);
    if (st.stream == nullptr) {
      throw SourceError(SourceError::Kind::refused, st.contextError());
    }
    pa_stream_set_state_callback(st.stream, &State::onStreamState, &st);
    pa_stream_set_write_callback(st.stream, &State::onWrite, &st);
    pa_buffer_attr attributes;
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    // A target of 100 ms at 16 kHz mono float is 6400 bytes (16000 × 4 × 0.1). The fields set to
    // -1 leave the server's defaults, and PA_STREAM_ADJUST_LATENCY asks the server to fit the
    // target.
    attributes.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(kTargetLatency, &spec));
    attributes.prebuf = static_cast<std::uint32_t>(-1);
    attributes.minreq = static_cast<std::uint32_t>(-1);
    attributes.fragsize = static_cast<std::uint32_t>(-1);
    if (pa_stream_connect_playback(st.stream, nullptr, &attributes, PA_STREAM_ADJUST_LATENCY, nullptr,
                                   nullptr) < 0) {
      throw SourceError(SourceError::Kind::refused, st.contextError());
    }
    const bool settled = st.wait([&] {
      const pa_stream_state_t s = pa_stream_get_state(st.stream);
      return s == PA_STREAM_READY || !PA_STREAM_IS_GOOD(s);
    });
    if (!settled || pa_stream_get_state(st.stream) != PA_STREAM_READY) {
      // `settled` false means the deadline passed; true with a state other than READY means the
      // server failed the stream.
      throw SourceError(SourceError::Kind::refused,
                        settled ? st.contextError() : "the stream did not start in time");
    }
    // Set last, still under the lock, so streamStopped can only be reported for a stream that
    // actually started.
    st.running = true;
  } catch (...) {
    // Tears down whatever part of the loop, context and stream was made, then rethrows the
    // original error.
    stop();
    throw;
  }
}

// Clears `running` first so that state callbacks fired by the disconnect stay silent. Callbacks
// are cleared under the lock before disconnecting and unreferencing, so none runs into a freed
// stream. The loop is stopped only after the lock is released, as libpulse requires. With `loop`
// null again, a second stop or the destructor does nothing.
void PulseSink::stop() noexcept {
  State& st = *m_state;
  if (st.loop == nullptr) {
    return;
  }
  {
    LoopLock lock(st.loop);
    st.running = false;
    if (st.stream != nullptr) {
      pa_stream_set_state_callback(st.stream, nullptr, nullptr);
      pa_stream_set_write_callback(st.stream, nullptr, nullptr);
      pa_stream_disconnect(st.stream);
      pa_stream_unref(st.stream);
      st.stream = nullptr;
    }
    if (st.context != nullptr) {
      pa_context_set_state_callback(st.context, nullptr, nullptr);
      pa_context_disconnect(st.context);
      pa_context_unref(st.context);
      st.context = nullptr;
    }
  }
  pa_threaded_mainloop_stop(st.loop);
  pa_threaded_mainloop_free(st.loop);
  st.loop = nullptr;
}

}  // namespace sayloom::platform
