/*
 * Turns exceptions and message patterns into the user's language. A NativeError's pattern is
 * looked up under the "sayloom::messages" context and its places are filled; any other exception
 * gives its own description.
 */
#include "app/error_text.h"

#include <QCoreApplication>
#include <string>
#include <vector>

#include "core/native_error.h"
#include "core/translatable.h"

namespace sayloom {

namespace {

QString translated(const char* pattern, const std::vector<std::string>& arguments) {
  const QString text = QCoreApplication::translate("sayloom::messages", pattern);
  // With no arguments the translation is returned as it is, without the round trip through
  // std::string.
  return arguments.empty() ? text : QString::fromStdString(fillPlaces(text.toStdString(), arguments));
}

}  // namespace

QString warningText(const std::exception& error) {
  if (const auto* native = dynamic_cast<const NativeError*>(&error)) {
    return translated(native->pattern().c_str(), native->arguments());
  }
  return QString::fromStdString(errorDescription(error));
}

QString currentExceptionText() {
  try {
    // Rethrows the exception in flight, so this must be called from inside a catch handler; with
    // none active, `throw;` calls std::terminate.
    throw;
  } catch (const std::exception& error) {
    return warningText(error);
  } catch (...) {
    return QStringLiteral("Unknown error");
  }
}

QString messageText(const char* pattern, const QStringList& arguments) {
  std::vector<std::string> values;
  values.reserve(static_cast<std::size_t>(arguments.size()));
  for (const QString& argument : arguments) {
    values.push_back(argument.toStdString());
  }
  return translated(pattern, values);
}

}  // namespace sayloom
