#pragma once
// The user-facing texts of the account session and the cloud request layer, in one place. The
// HTTP failure text ("클라우드 요청에 실패했습니다 (HTTP n).") belongs to NativeError itself.
#include <cstdint>
#include <string>

#include "core/native_error.h"
#include "core/translatable.h"

namespace sayloom::messages {

inline constexpr const char* pairingExpired =
    SAYLOOM_TR_NOOP("sayloom::messages", "로그인 연결 시간이 만료되었습니다. 다시 시도해 주세요.");
inline constexpr const char* tokenExchangeFailed =
    SAYLOOM_TR_NOOP("sayloom::messages", "로그인 토큰 교환에 실패했습니다.");
inline constexpr const char* accountLookupFailed =
    SAYLOOM_TR_NOOP("sayloom::messages", "계정 정보를 읽지 못했습니다.");
inline constexpr const char* tokenRefreshFailed =
    SAYLOOM_TR_NOOP("sayloom::messages", "로그인 갱신에 실패했습니다.");
inline constexpr const char* wrongAccount =
    SAYLOOM_TR_NOOP("sayloom::messages", "이 노트를 연결한 계정으로 로그인해 주세요.");
inline constexpr const char* callableRefused =
    SAYLOOM_TR_NOOP("sayloom::messages", "클라우드 작업이 거절되었습니다.");
inline constexpr const char* requestTimedOut =
    SAYLOOM_TR_NOOP("sayloom::messages", "서버가 응답하지 않습니다. 잠시 후 다시 시도해 주세요.");

// Secret-store failures carry the platform's error code in decimal; code 0 is the platform's
// "failed" without a specific reason and is left out rather than shown as a meaningless "(0)".
// %1: the code.
inline constexpr const char* secretReadFailedPlain =
    SAYLOOM_TR_NOOP("sayloom::messages", "키링 계정을 읽지 못했습니다.");
inline constexpr const char* secretReadFailedCode =
    SAYLOOM_TR_NOOP("sayloom::messages", "키링 계정을 읽지 못했습니다 (%1).");
inline constexpr const char* secretWriteFailedPlain =
    SAYLOOM_TR_NOOP("sayloom::messages", "키링 계정을 저장하지 못했습니다.");
inline constexpr const char* secretWriteFailedCode =
    SAYLOOM_TR_NOOP("sayloom::messages", "키링 계정을 저장하지 못했습니다 (%1).");
inline constexpr const char* secretDeleteFailedPlain =
    SAYLOOM_TR_NOOP("sayloom::messages", "키링 로그아웃에 실패했습니다.");
inline constexpr const char* secretDeleteFailedCode =
    SAYLOOM_TR_NOOP("sayloom::messages", "키링 로그아웃에 실패했습니다 (%1).");

inline NativeError secretFailed(const char* plain, const char* withCode, std::int64_t code) {
  return code == 0 ? NativeError::message(plain) : NativeError::message(withCode, {std::to_string(code)});
}
inline NativeError secretReadFailed(std::int64_t code) {
  return secretFailed(secretReadFailedPlain, secretReadFailedCode, code);
}
inline NativeError secretWriteFailed(std::int64_t code) {
  return secretFailed(secretWriteFailedPlain, secretWriteFailedCode, code);
}
inline NativeError secretDeleteFailed(std::int64_t code) {
  return secretFailed(secretDeleteFailedPlain, secretDeleteFailedCode, code);
}

}  // namespace sayloom::messages
