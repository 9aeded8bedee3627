#pragma once
// The error type shared by every layer of Sayloom, and the cancellation signal.
//
// Error convention: operations throw. A `NativeError` carries one of three cases and computes the
// user-facing text (`description`) from it; failures of the platform (file system, process, network)
// are passed on as the platform's own exception and shown with its `what()` text. `Cancelled` marks
// an operation stopped on request; it is never shown to the user.
//
// The description is Korean. Its `pattern` and `arguments` let a view show it in the user's language:
// the pattern is a catalogue text (context "sayloom::messages") whenever it is one of the `messages`
// texts, and a text from elsewhere (a server's answer) is its own pattern without arguments.
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <variant>
#include <vector>

#include "core/translatable.h"

namespace sayloom {

class NativeError : public std::exception {
public:
  enum class Kind { message, futureVersion, http };

  // A user-facing text, shown unchanged.
  static NativeError message(std::string text);
  // A user-facing text with places %1, %2 … and the values for them (a path, a number).
  static NativeError message(std::string pattern, std::vector<std::string> arguments);
  // A preset file written by a newer version of the application; saving is locked.
  static NativeError futureVersion(std::int64_t version);
  // A cloud request answered with a non-success HTTP status.
  static NativeError http(std::int64_t status);

  Kind kind() const noexcept;
  // The message text with its places filled; empty for the other cases.
  const std::string& text() const noexcept;
  // The version or status number; 0 for `message`.
  std::int64_t number() const noexcept;
  // Whether this is an HTTP failure with one of `statuses`.
  bool isHttpStatus(std::initializer_list<std::int64_t> statuses) const noexcept;

  // The text shown in the status or warning line.
  const std::string& description() const noexcept { return m_description; }
  const char* what() const noexcept override { return m_description.c_str(); }
  // The description before its places are filled, and the values for them.
  const std::string& pattern() const noexcept { return m_pattern; }
  const std::vector<std::string>& arguments() const noexcept { return m_arguments; }

  friend bool operator==(const NativeError& a, const NativeError& b) noexcept {
    return a.m_payload == b.m_payload;
  }

private:
  struct Message {
    std::string pattern;
    std::vector<std::string> arguments;
    bool operator==(const Message&) const = default;
  };
  struct FutureVersion {
    std::int64_t version;
    bool operator==(const FutureVersion&) const = default;
  };
  struct Http {
    std::int64_t status;
    bool operator==(const Http&) const = default;
  };
  using Payload = std::variant<Message, FutureVersion, Http>;

  explicit NativeError(Payload payload);

  Payload m_payload;
  std::string m_pattern;
  std::vector<std::string> m_arguments;
  std::string m_description;
};

// Thrown by an operation that was cancelled through its stop token. Never shown to the user.
class Cancelled : public std::exception {
public:
  const char* what() const noexcept override { return "cancelled"; }
};

// The text for `warning` or `status` of any caught exception: a NativeError's description, a
// platform error's own text.
std::string errorDescription(const std::exception& error);

namespace messages {
inline constexpr const char* invalidNoteId =
    SAYLOOM_TR_NOOP("sayloom::messages", "잘못된 로컬 노트 ID입니다.");
inline constexpr const char* noAudioToRecover =
    SAYLOOM_TR_NOOP("sayloom::messages", "복구할 오디오 파일이 없습니다.");
inline constexpr const char* audioTooLargeForWav =
    SAYLOOM_TR_NOOP("sayloom::messages", "WAV로 내보낼 수 있는 오디오 크기를 벗어났습니다.");
// %1: the note's folder name.
inline constexpr const char* unreadableNote =
    SAYLOOM_TR_NOOP("sayloom::messages", "일부 로컬 노트를 읽지 못했습니다. 원본 폴더는 보존됩니다: %1");
// %1: the version number in the file.
inline constexpr const char* futurePresetVersion = SAYLOOM_TR_NOOP(
    "sayloom::messages", "더 최신 앱의 프리셋 버전 %1입니다. 원본을 보호하기 위해 설정 저장을 잠갔습니다.");
// %1: the HTTP status.
inline constexpr const char* cloudRequestFailed =
    SAYLOOM_TR_NOOP("sayloom::messages", "클라우드 요청에 실패했습니다 (HTTP %1).");
}  // namespace messages

}  // namespace sayloom
