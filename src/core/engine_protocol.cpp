// Encoding and decoding the resident engine's frames and request header.
#include "core/engine_protocol.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>

#include "core/native_error.h"

namespace sayloom::engine_protocol {

namespace {
// The width of the length prefix, shared by frame and FrameReader::next.
constexpr std::size_t prefixBytes = 4;
constexpr std::size_t loopRun = 4;          // tokens in a repeated run
constexpr int loopRepeats = 3;              // repeats of one run that make a loop
// Example: 2 seconds of audio allows 12 tokens, and a 13th already counts as a loop.
constexpr double maxTokensPerSecond = 6.0;  // faster than anyone speaks
}  // namespace

// All five fields are written, including "interim", which decodeHeader accepts as absent.
std::string encodeHeader(const Request& request) {
  return nlohmann::json{{"language", request.language},
                        {"gpu", request.useGpu},
                        {"threads", request.threads},
                        {"audioContext", request.audioContext},
                        {"interim", request.interim}}
      .dump();
}

Request decodeHeader(std::string_view json) {
  const nlohmann::json header = nlohmann::json::parse(json, nullptr, false);
  // The type must match exactly. "threads" and "audioContext" are checked with is_number_integer
  // instead, so that both signed and unsigned integers pass.
  const auto has = [&header](const char* key, nlohmann::json::value_t type) {
    return header.contains(key) && header[key].type() == type;
  };
  if (!header.is_object() || !has("language", nlohmann::json::value_t::string) ||
      !has("gpu", nlohmann::json::value_t::boolean) || !header.contains("threads") ||
      !header["threads"].is_number_integer() || !header.contains("audioContext") ||
      !header["audioContext"].is_number_integer()) {
    throw NativeError::message("engine request header is malformed");
  }
  Request request;
  request.language = header["language"].get<std::string>();
  request.useGpu = header["gpu"].get<bool>();
  const auto threads = header["threads"].get<std::int64_t>();
  const auto context = header["audioContext"].get<std::int64_t>();
  // Language must be 1–8 characters, threads 1–64 and context 0–1500. These checks come before the
  // int casts below, so those casts cannot overflow.
  if (request.language.empty() || request.language.size() > 8 || threads < 1 || threads > 64 || context < 0 ||
      context > 1500) {
    throw NativeError::message("engine request header is out of range");
  }
  // An absent "interim" leaves the default false, a final decode, while a present non-boolean one
  // is rejected.
  if (header.contains("interim")) {  // absent: a final decode
    if (!header["interim"].is_boolean()) {
      throw NativeError::message("engine request header is malformed");
    }
    request.interim = header["interim"].get<bool>();
  }
  request.threads = static_cast<int>(threads);
  request.audioContext = static_cast<int>(context);
  return request;
}

std::string frame(std::string_view payload) {
  // A length above 2^32−1 cannot be written in the 4-byte prefix.
  if (payload.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("frame payload too long");
  }
  const auto size = static_cast<std::uint32_t>(payload.size());
  std::string out(prefixBytes, '\0');
  for (std::size_t i = 0; i < prefixBytes; ++i) {
    // Little-endian: byte i carries bits 8i to 8i+7. Example: 300 bytes gives the prefix 2C 01 00
    // 00.
    out[i] = static_cast<char>((size >> (8 * i)) & 0xFFU);
  }
  out.append(payload);
  return out;
}

std::optional<std::string> FrameReader::next(std::uint32_t limit) {
  // A partial prefix waits for more bytes and leaves the buffer untouched.
  if (m_buffer.size() < prefixBytes) {
    return std::nullopt;
  }
  std::uint32_t size = 0;
  for (std::size_t i = 0; i < prefixBytes; ++i) {
    size |= static_cast<std::uint32_t>(static_cast<unsigned char>(m_buffer[i])) << (8 * i);
  }
  // The limit is checked from the prefix alone, before the payload arrives, so an oversized
  // announcement is never buffered. The prefix stays in place, which leaves the stream out of
  // step.
  if (size > limit) {
    throw FrameTooLarge("frame of " + std::to_string(size) + " bytes exceeds " + std::to_string(limit));
  }
  // An incomplete payload consumes nothing, and the next call reads the same prefix again.
  if (m_buffer.size() < prefixBytes + size) {
    return std::nullopt;
  }
  std::string payload = m_buffer.substr(prefixBytes, size);
  // Removing the prefix and payload leaves the next frame at the front, so repeated calls drain
  // every complete frame in the buffer.
  m_buffer.erase(0, prefixBytes + size);
  return payload;
}

int audioContextFor(double seconds) {
  // The negated test catches zero, negative and NaN durations and gives them the 256 minimum.
  if (!(seconds > 0)) {
    return 256;
  }
  // Examples: 10 s gives ceil(500)+128 = 628; 1 s gives 178, clamped to 256; 40 s is capped at 30
  // s, giving 1628, clamped to 1500.
  const double frames = std::ceil(50.0 * std::min(seconds, 30.0)) + 128.0;
  return static_cast<int>(std::clamp(frames, 256.0, 1500.0));
}

bool repeatsItself(std::span<const std::int32_t> tokens, double seconds) {
  // The rate test applies only when a positive duration is known.
  if (seconds > 0 && static_cast<double>(tokens.size()) > maxTokensPerSecond * seconds) {
    return true;
  }
  // Three overlapping runs of four tokens need at least six tokens, so a shorter answer cannot
  // loop.
  if (tokens.size() < loopRun + loopRepeats - 1) {  // overlapping runs count: AAAAAA holds AAAA three times
    return false;
  }
  // Every window of four consecutive tokens, moved one token at a time, is counted. In AAAAAA the
  // windows at 0, 1 and 2 are all AAAA, and the third one returns true.
  std::map<std::array<std::int32_t, loopRun>, int> seen;
  for (std::size_t i = 0; i + loopRun <= tokens.size(); ++i) {
    std::array<std::int32_t, loopRun> run{};
    std::copy_n(tokens.begin() + static_cast<std::ptrdiff_t>(i), loopRun, run.begin());
    if (++seen[run] >= loopRepeats) {
      return true;
    }
  }
  return false;
}

}  // namespace sayloom::engine_protocol
