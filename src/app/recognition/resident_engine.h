#pragma once
// The resident speech engine (sayloom-engine) as a child process kept between chunks: started by
// the first request, asked one request at a time over its standard input and output in the frames
// of core/engine_protocol.h, and ended on demand, after any failure and with this object.
//
// Threads: everything but `interrupt` blocks and must run on one thread that lives at least as long
// as the process: the process is started with PR_SET_PDEATHSIG and so dies with the thread that
// started it (WhisperRecognitionService keeps a thread of its own for it). `interrupt` may be
// called from any thread; it makes a running and every later `request` throw Cancelled.
//
// Error convention: `request` throws ResidentEngine::Failure for anything the engine did wrong (it
// could not be started, exited or was killed before it answered, gave no answer in time, sent a
// frame beyond the protocol's limit); the process is gone then and the next request starts a new
// one. What the answer says is the caller's to judge.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/engine_devices.h"
#include "core/engine_protocol.h"

namespace sayloom {

class ResidentEngine {
public:
  class Failure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
  };

  ResidentEngine(std::filesystem::path program, std::filesystem::path model);
  ~ResidentEngine();
  ResidentEngine(const ResidentEngine&) = delete;
  ResidentEngine& operator=(const ResidentEngine&) = delete;

  // The answer frame's payload for one chunk's `pcm`, within `timeLimit` of sending it, from a
  // process confined to `placement` (engine_devices::environment). Starts the process when none
  // runs, and anew when the running one was started for another placement. Throws Failure as
  // above, and Cancelled (the process ended, since it is out of step) when `stop` is signalled or
  // after `interrupt`.
  std::string request(const engine_protocol::Request& request, std::string_view pcm,
                      engine_devices::Placement placement, std::chrono::milliseconds timeLimit,
                      std::stop_token stop);

  // Ends the process: closes its input, so that it exits by itself, and kills it when it has not
  // within a second. Nothing when none runs.
  void end();

  // The running process's id; 0 when none runs. Any thread (tests and the status read it).
  pid_t pid() const { return m_pid.load(); }

  // Any thread.
  void interrupt();

private:
  void start(engine_devices::Placement placement);
  // Kills the process (its own group) and reaps it.
  void kill();
  // Reaps the process that closed its output; "exited with status N" or "was killed by signal N".
  std::string reap();
  void closePipes();

  std::filesystem::path m_program;
  std::filesystem::path m_model;
  std::atomic<pid_t> m_pid{0};  // written on the engine's thread only
  engine_devices::Placement m_placement;  // the running process's
  int m_input = -1;             // the engine's standard input, our end
  int m_output = -1;            // the engine's standard output, our end
  int m_interrupted = -1;       // an eventfd, readable once `interrupt` has been called
  std::atomic<bool> m_interruptRequested{false};
};

}  // namespace sayloom
