// sayloom-engine: keeps one speech model loaded and answers recognition requests framed on its
// standard input with framed answers on its standard output, until its input ends.
//   sayloom-engine --model FILE
//   sayloom-engine --list-devices   prints the Vulkan devices (core/engine_devices.h's JSON)
// Which device it recognises on is for its environment to say (engine_devices::environment).
// Exit status: 0 at the end of the input, 1 when the input is out of step (a frame larger than the
// protocol allows, or input that ends inside a frame), 2 for a wrong command line.
#include <unistd.h>
#include <whisper.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/engine_devices.h"
#include "core/engine_protocol.h"
#include "core/native_error.h"
#include "engine/speech_engine.h"
#include "engine/vulkan_devices.h"

namespace {

namespace protocol = sayloom::engine_protocol;

enum class ReadResult { whole, endOfInput, broken };

// Reads exactly `size` bytes from standard input; endOfInput only when none were read.
ReadResult readExactly(char* into, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(STDIN_FILENO, into + done, size - done);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      return done == 0 ? ReadResult::endOfInput : ReadResult::broken;
    }
    done += static_cast<std::size_t>(got);
  }
  return ReadResult::whole;
}

// The next frame's payload; nothing at the end of the input. Throws protocol::FrameTooLarge, and
// std::runtime_error for input that ends inside a frame.
std::optional<std::string> readFrame(std::uint32_t limit) {
  unsigned char prefix[4];
  const ReadResult start = readExactly(reinterpret_cast<char*>(prefix), sizeof prefix);
  if (start == ReadResult::endOfInput) {
    return std::nullopt;
  }
  if (start == ReadResult::broken) {
    throw std::runtime_error("the input ended inside a frame");
  }
  const std::uint32_t size =
      prefix[0] | (prefix[1] << 8U) | (prefix[2] << 16U) | (static_cast<std::uint32_t>(prefix[3]) << 24U);
  if (size > limit) {
    throw protocol::FrameTooLarge("frame of " + std::to_string(size) + " bytes exceeds " +
                                  std::to_string(limit));
  }
  std::string payload(size, '\0');
  if (readExactly(payload.data(), size) != ReadResult::whole) {
    throw std::runtime_error("the input ended inside a frame");
  }
  return payload;
}

bool writeAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

void quietLog(ggml_log_level level, const char* text, void* /*user*/) {
  if (level == GGML_LOG_LEVEL_ERROR) {
    std::fputs(text, stderr);
  }
}

int usage() {
  std::fputs("usage: sayloom-engine --model FILE\n       sayloom-engine --list-devices\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--list-devices") == 0) {
    const std::string list = sayloom::engine_devices::encodeList(sayloom::engine::vulkanDevices()) + "\n";
    return writeAll(list) ? 0 : 1;
  }
  if (argc != 3 || std::strcmp(argv[1], "--model") != 0) {
    return usage();
  }
  // An answer to a caller that has gone away ends in EPIPE, not in a signal.
  std::signal(SIGPIPE, SIG_IGN);
  whisper_log_set(quietLog, nullptr);
  sayloom::engine::SpeechEngine engine(argv[2]);
  try {
    for (;;) {
      const std::optional<std::string> header = readFrame(protocol::maxHeaderBytes);
      if (!header) {
        return 0;
      }
      const std::optional<std::string> audio = readFrame(protocol::maxAudioBytes);
      if (!audio) {
        throw std::runtime_error("the input ended before the request's audio");
      }
      std::string answer;
      try {
        answer = engine.answer(protocol::decodeHeader(*header), *audio);
      } catch (const sayloom::NativeError& error) {
        answer = nlohmann::json{{"error", error.what()}}.dump();
      }
      if (!writeAll(protocol::frame(answer))) {
        return 0;  // the caller has gone away
      }
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "sayloom-engine: %s\n", error.what());
    return 1;
  }
}
