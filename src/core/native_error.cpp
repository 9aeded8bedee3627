/*
 * Builds each NativeError's user-facing text once, at construction, from whichever of the three
 * payload cases it holds. The kind, number and HTTP-status queries read the payload.
 * errorDescription gives any caught exception a display text.
 */
#include "core/native_error.h"

#include <utility>

namespace sayloom {

// The pattern and arguments are fixed here for every case, so pattern(), arguments() and
// description() never look at the payload again; for example http(404) gets the cloud-request
// pattern with the single argument "404".
NativeError::NativeError(Payload payload) : m_payload(std::move(payload)) {
  if (const auto* message = std::get_if<Message>(&m_payload)) {
    m_pattern = message->pattern;
    m_arguments = message->arguments;
  } else if (const auto* future = std::get_if<FutureVersion>(&m_payload)) {
    m_pattern = messages::futurePresetVersion;
    m_arguments = {std::to_string(future->version)};
  } else {
    m_pattern = messages::cloudRequestFailed;
    m_arguments = {std::to_string(std::get<Http>(m_payload).status)};
  }
  // With no arguments the pattern becomes the description as it is, so a plain message text never
  // passes through fillPlaces.
  m_description = m_arguments.empty() ? m_pattern : fillPlaces(m_pattern, m_arguments);
}

NativeError NativeError::message(std::string text) {
  return NativeError(Payload(Message{std::move(text), {}}));
}

NativeError NativeError::message(std::string pattern, std::vector<std::string> arguments) {
  return NativeError(Payload(Message{std::move(pattern), std::move(arguments)}));
}

NativeError NativeError::futureVersion(std::int64_t version) {
  return NativeError(Payload(FutureVersion{version}));
}

NativeError NativeError::http(std::int64_t status) { return NativeError(Payload(Http{status})); }

NativeError::Kind NativeError::kind() const noexcept {
  // Relies on the order of Payload's alternatives: index 0 is Message, 1 is FutureVersion, and
  // anything else is Http.
  switch (m_payload.index()) {
    case 0:
      return Kind::message;
    case 1:
      return Kind::futureVersion;
    default:
      return Kind::http;
  }
}

const std::string& NativeError::text() const noexcept {
  // A static empty string keeps the returned reference valid for the two non-message cases.
  static const std::string empty;
  return kind() == Kind::message ? m_description : empty;
}

std::int64_t NativeError::number() const noexcept {
  if (const auto* future = std::get_if<FutureVersion>(&m_payload)) {
    return future->version;
  }
  if (const auto* http = std::get_if<Http>(&m_payload)) {
    return http->status;
  }
  return 0;
}

bool NativeError::isHttpStatus(std::initializer_list<std::int64_t> statuses) const noexcept {
  if (kind() != Kind::http) {
    return false;
  }
  for (const std::int64_t status : statuses) {
    if (number() == status) {
      return true;
    }
  }
  return false;
}

std::string errorDescription(const std::exception& error) {
  if (const auto* native = dynamic_cast<const NativeError*>(&error)) {
    return native->description();
  }
  return error.what();
}

}  // namespace sayloom
