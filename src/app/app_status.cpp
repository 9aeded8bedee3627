// The application model's status line, warning and working flag.
#include "app/app_status.h"

#include <QCoro/QCoroSignal>

#include "app/error_text.h"
#include "core/translatable.h"

namespace sayloom {

namespace {
// The text is looked up through messageText when the model is built, so the first status already
// appears in the chosen language.
const char* const readyStatus = SAYLOOM_TR_NOOP("sayloom::messages", "녹음을 시작할 준비가 되었습니다");
}  // namespace

AppStatus::WorkScope::WorkScope(AppStatus& status) : m_status(&status) {
  // Only the first open scope announces working and only the last one to close announces idle; for
  // two overlapping scopes the count goes 0→1 (emit), 1→2, 2→1, 1→0 (emit).
  if (m_status->m_workCount++ == 0) {
    emit m_status->workingChanged();
  }
}

AppStatus::WorkScope::~WorkScope() {
  if (--m_status->m_workCount == 0) {
    emit m_status->workingChanged();
  }
}

AppStatus::AppStatus(QObject* parent) : QObject(parent), m_status(messageText(readyStatus)) {}

void AppStatus::setStatus(const QString& status) {
  // Setting the same text again emits nothing.
  if (m_status != status) {
    m_status = status;
    emit statusChanged();
  }
}

void AppStatus::setWarning(const std::optional<QString>& warning) {
  if (!warning) {
    m_warningKept = false;
  } else if (m_warningKept && m_warning) {
    if (!m_warning->split(QLatin1Char('\n')).contains(*warning)) {
      m_warning = *m_warning + QLatin1Char('\n') + *warning;
    }
    emit warningChanged();
    return;
  }
  m_warning = warning;
  emit warningChanged();
}

void AppStatus::warnFirst(const QString& text) {
  setWarning(text);
  // The flag is set after setWarning, so this text replaces an unkept warning, and later warnings
  // are added to it until an empty warning clears it.
  m_warningKept = true;
}

void AppStatus::warnCurrentException() {
  // Must run inside a catch handler: rethrowing the active exception sorts it, so cancellation
  // stays silent and anything else becomes the warning.
  try {
    throw;
  } catch (const Cancelled&) {
  } catch (...) {
    warn(currentExceptionText());
  }
}

QCoro::Task<void> AppStatus::idle() {
  // The state is checked again after each signal, because another scope may have opened before
  // this coroutine resumed.
  while (working()) {
    co_await qCoro(this, &AppStatus::workingChanged);
  }
}

// Gives false on any failure; a cancellation gives false as well, but without a warning.
QCoro::Task<bool> AppStatus::attempt(QCoro::Task<void> task) {
  try {
    co_await task;
    co_return true;
  } catch (...) {
    warnCurrentException();
  }
  co_return false;
}

}  // namespace sayloom
