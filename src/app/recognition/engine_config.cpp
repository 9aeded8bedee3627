/*
 * Works out, from environment variables read afresh on every call, which engine programs to start,
 * what model file to expect, and where to download it. Both executable paths come from an override
 * variable, falling back to helperPath's choice between a Helpers/ folder beside the program and
 * the installed libexec folder. An empty resident-engine path means every chunk goes to
 * whisper-cli. The model identity is the compiled-in base model unless both overrides parse; a
 * partial or malformed pair is ignored as a whole.
 */
#include "app/recognition/engine_config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cctype>
#include <cstdlib>

#include "core/data_paths.h"

namespace sayloom::engine {

namespace {

// Only plain decimal digits are accepted: a sign, a space or an empty string gives none. The bound
// is checked before each multiply-add, so value * 10 + 9 can never wrap, and a 25-digit string
// also gives none.
std::optional<std::uint64_t> parseSize(const char* text) {
  if (text == nullptr || *text == '\0') {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9' || value > (UINT64_MAX - 9) / 10) {
      return std::nullopt;
    }
    value = value * 10 + static_cast<std::uint64_t>(*p - '0');
  }
  return value;
}

// Exactly 64 hexadecimal digits in either case are accepted. They are returned lower-cased, so
// that an upper-case override still compares equal to ModelIdentity's lower-case form.
std::optional<std::string> parseDigest(const char* text) {
  if (text == nullptr) {
    return std::nullopt;
  }
  std::string digest(text);
  if (digest.size() != 64) {
    return std::nullopt;
  }
  for (char& c : digest) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) {
      return std::nullopt;
    }
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return digest;
}

// A helper program beside the executable in Helpers/, or where it is not, the installed
// <prefix>/libexec/sayloom/NAME.
QString helperPath(const QString& name) {
  const QDir programFolder(QCoreApplication::applicationDirPath());
  const QString beside = programFolder.filePath(QStringLiteral("Helpers/") + name);
  const QString installed =
      QDir::cleanPath(programFolder.filePath(QStringLiteral(SAYLOOM_LIBEXEC_FROM_BIN "/") + name));
  // The installed path wins only when the Helpers/ copy is missing and the installed one exists.
  // When neither exists, the Helpers/ path is returned.
  return QFileInfo::exists(beside) || !QFileInfo::exists(installed) ? beside : installed;
}

}  // namespace

QString whisperCliPath() {
  const QString overridden = qEnvironmentVariable("SAYLOOM_WHISPER_CLI");
  return overridden.isEmpty() ? helperPath(QStringLiteral("whisper-cli")) : overridden;
}

QString residentEnginePath() {
  // Either a whisper-cli override or SAYLOOM_ENGINE=cli means no resident engine. Then even
  // SAYLOOM_RESIDENT_ENGINE is not consulted.
  if (!qEnvironmentVariable("SAYLOOM_WHISPER_CLI").isEmpty() ||
      qEnvironmentVariable("SAYLOOM_ENGINE") == QLatin1String("cli")) {
    return {};
  }
  const QString overridden = qEnvironmentVariable("SAYLOOM_RESIDENT_ENGINE");
  return overridden.isEmpty() ? helperPath(QStringLiteral("sayloom-engine")) : overridden;
}

ModelIdentity modelIdentity() {
  const auto size = parseSize(std::getenv("SAYLOOM_MODEL_SIZE"));
  const auto digest = parseDigest(std::getenv("SAYLOOM_MODEL_SHA256"));
  // Overrides are used only as a pair, so a valid size with a bad digest still yields the base
  // model's size and digest.
  if (size && digest) {
    return ModelIdentity{*size, *digest};
  }
  return ModelIdentity{};
}

QUrl modelUrl() {
  const QString overridden = qEnvironmentVariable("SAYLOOM_MODEL_URL");
  return QUrl(overridden.isEmpty() ? QString::fromLatin1(baseModelUrl) : overridden);
}

std::filesystem::path modelFile() { return DataPaths::modelFile(DataPaths::root()); }

}  // namespace sayloom::engine
