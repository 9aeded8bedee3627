// Starting, asking and ending the resident engine's process with plain system calls.
#include "app/recognition/resident_engine.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "core/native_error.h"

namespace sayloom {

namespace {

using Clock = std::chrono::steady_clock;

// How long an engine whose input was closed may take to exit before it is killed.
constexpr std::chrono::milliseconds exitGrace{1'000};

void closeQuietly(int& fd) {
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
}

std::string errnoText(int error) { return std::strerror(error); }

// An eventfd that becomes readable when the stop token is signalled, for poll(2). The callback is
// deregistered (which waits for it when it is running on another thread) before the descriptor is
// closed, so it never writes to a closed or reused descriptor.
class StopEvent {
public:
  explicit StopEvent(std::stop_token stop) : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    m_callback.emplace(std::move(stop), [fd = m_fd] {
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);
    });
  }
  ~StopEvent() {
    m_callback.reset();
    ::close(m_fd);
  }
  StopEvent(const StopEvent&) = delete;
  StopEvent& operator=(const StopEvent&) = delete;
  int fd() const { return m_fd; }

private:
  int m_fd;
  std::optional<std::stop_callback<std::function<void()>>> m_callback;
};

}  // namespace

ResidentEngine::ResidentEngine(std::filesystem::path program, std::filesystem::path model)
    : m_program(std::move(program)),
      m_model(std::move(model)),
      m_interrupted(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ResidentEngine::~ResidentEngine() {
  end();
  ::close(m_interrupted);
}

void ResidentEngine::interrupt() {
  m_interruptRequested.store(true);
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(m_interrupted, &one, sizeof one);
}

void ResidentEngine::start(engine_devices::Placement placement) {
  int input[2];
  int output[2];
  int execError[2];  // carries exec's errno to us; closed by a successful exec
  if (::pipe2(input, O_CLOEXEC) != 0) {
    throw Failure("cannot start " + m_program.string() + ": " + errnoText(errno));
  }
  if (::pipe2(output, O_CLOEXEC) != 0 || ::pipe2(execError, O_CLOEXEC) != 0) {
    const int error = errno;
    ::close(input[0]);
    ::close(input[1]);
    throw Failure("cannot start " + m_program.string() + ": " + errnoText(error));
  }
  const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const std::string program = m_program.string();
  const std::string model = m_model.string();
  const std::string modelFlag = "--model";
  char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(modelFlag.c_str()),
                        const_cast<char*>(model.c_str()), nullptr};
  // The environment is made before the fork: the child may only make system calls.
  std::vector<std::string> current;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    current.emplace_back(*entry);
  }
  const std::vector<std::string> environment = engine_devices::environment(current, placement);
  std::vector<char*> envp;
  for (const std::string& entry : environment) {
    envp.push_back(const_cast<char*>(entry.c_str()));
  }
  envp.push_back(nullptr);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The child: system calls only. A process group of its own keeps a terminal's Ctrl+C, meant
    // for us, from ending a chunk we are about to wait for; it dies with the thread that started it.
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) {
      ::_exit(127);
    }
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::dup2(input[0], STDIN_FILENO);
    ::dup2(output[1], STDOUT_FILENO);
    if (devNull >= 0) {
      ::dup2(devNull, STDERR_FILENO);
    }
    ::execve(program.c_str(), argv, envp.data());
    const int error = errno;
    [[maybe_unused]] const ssize_t written = ::write(execError[1], &error, sizeof error);
    ::_exit(127);
  }
  const int forkError = errno;
  ::close(input[0]);
  ::close(output[1]);
  ::close(execError[1]);
  if (devNull >= 0) {
    ::close(devNull);
  }
  if (pid < 0) {
    ::close(input[1]);
    ::close(output[0]);
    ::close(execError[0]);
    throw Failure("cannot start " + program + ": " + errnoText(forkError));
  }
  int execErrno = 0;
  ssize_t got = 0;
  do {
    got = ::read(execError[0], &execErrno, sizeof execErrno);
  } while (got < 0 && errno == EINTR);
  ::close(execError[0]);
  m_pid = pid;
  m_placement = placement;
  m_input = input[1];
  m_output = output[0];
  ::fcntl(m_input, F_SETFL, O_NONBLOCK);
  ::fcntl(m_output, F_SETFL, O_NONBLOCK);
  if (got == sizeof execErrno) {
    kill();
    throw Failure("cannot start " + program + ": " + errnoText(execErrno));
  }
}

std::string ResidentEngine::request(const engine_protocol::Request& request, std::string_view pcm,
                                    engine_devices::Placement placement, std::chrono::milliseconds timeLimit,
                                    std::stop_token stop) {
  if (m_interruptRequested.load() || stop.stop_requested()) {
    throw Cancelled();
  }
  // A write to an engine that has ended raises SIGPIPE, whose default action would end us: this
  // thread keeps it blocked, and the write fails with EPIPE instead.
  sigset_t pipeSignal;
  ::sigemptyset(&pipeSignal);
  ::sigaddset(&pipeSignal, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
  if (m_pid != 0 && m_placement != placement) {
    end();
  }
  if (m_pid == 0) {
    start(placement);
  }
  const StopEvent stopped(std::move(stop));
  const std::string sent =
      engine_protocol::frame(engine_protocol::encodeHeader(request)) + engine_protocol::frame(pcm);
  std::size_t sentBytes = 0;
  engine_protocol::FrameReader reader;
  const Clock::time_point deadline = Clock::now() + timeLimit;
  char buffer[64 * 1024];
  for (;;) {
    pollfd fds[4] = {{m_output, POLLIN, 0},
                     {sentBytes < sent.size() ? m_input : -1, POLLOUT, 0},
                     {stopped.fd(), POLLIN, 0},
                     {m_interrupted, POLLIN, 0}};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      kill();
      throw Failure("the engine gave no answer within " + std::to_string(timeLimit.count()) + " ms");
    }
    if (::poll(fds, 4, static_cast<int>(std::min<std::int64_t>(left.count(), 60'000))) < 0) {
      if (errno == EINTR) {
        continue;
      }
      const int error = errno;
      kill();
      throw Failure("cannot wait for the engine: " + errnoText(error));
    }
    if (fds[2].revents != 0 || fds[3].revents != 0) {
      kill();
      throw Cancelled();
    }
    if (fds[1].revents != 0) {
      const ssize_t written = ::write(m_input, sent.data() + sentBytes, sent.size() - sentBytes);
      if (written > 0) {
        sentBytes += static_cast<std::size_t>(written);
      } else if (written < 0 && errno != EAGAIN && errno != EINTR) {
        // EPIPE: it has stopped reading, as a process does that ended; its output says how.
        closeQuietly(m_input);
      }
    }
    if (fds[0].revents != 0) {
      const ssize_t got = ::read(m_output, buffer, sizeof buffer);
      if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
        throw Failure("the engine " + reap() + " before it answered");
      }
      if (got > 0) {
        reader.append(std::string_view(buffer, static_cast<std::size_t>(got)));
        std::optional<std::string> answer;
        try {
          answer = reader.next(engine_protocol::maxAnswerBytes);
        } catch (const engine_protocol::FrameTooLarge& error) {
          kill();
          throw Failure(error.what());
        }
        if (answer) {
          return std::move(*answer);
        }
      }
    }
  }
}

void ResidentEngine::end() {
  if (m_pid == 0) {
    return;
  }
  closeQuietly(m_input);
  const Clock::time_point giveUp = Clock::now() + exitGrace;
  while (Clock::now() < giveUp) {
    if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
      m_pid = 0;
      closePipes();
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill();
}

void ResidentEngine::kill() {
  if (m_pid != 0) {
    ::kill(m_pid, SIGKILL);
    while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    m_pid = 0;
  }
  closePipes();
}

std::string ResidentEngine::reap() {
  int status = 0;
  pid_t reaped = 0;
  const Clock::time_point giveUp = Clock::now() + exitGrace;
  while ((reaped = ::waitpid(m_pid, &status, WNOHANG)) == 0 && Clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (reaped != m_pid) {
    kill();  // it closed its output and lives on: out of step all the same
    return "closed its output";
  }
  m_pid = 0;
  closePipes();
  if (WIFSIGNALED(status)) {
    return "was killed by signal " + std::to_string(WTERMSIG(status));
  }
  return "exited with status " + std::to_string(WEXITSTATUS(status));
}

void ResidentEngine::closePipes() {
  closeQuietly(m_input);
  closeQuietly(m_output);
}

}  // namespace sayloom
