// play: a saved note's audio to the default output, with a progress line on a terminal.
#include <unistd.h>

#include <QCoro/QCoroSignal>
#include <QMetaObject>
#include <charconv>
#include <cstdio>
#include <optional>
#include <stop_token>

#include "app/playback/note_player.h"
#include "cli/cli_support.h"
#include "cli/cli_text.h"
#include "cli/commands.h"
#include "core/native_error.h"
#include "core/transcript_export.h"

namespace sayloom::cli {

namespace {

// "HH:MM:SS", "MM:SS" or "SS", each part a whole number and the later ones below 60; seconds.
std::optional<std::int64_t> clockSeconds(const std::string& text) {
  // Each part is folded in base 60: "1:02:03" gives 1, then 1*60+2 = 62, then 62*60+3 = 3723
  // seconds.
  std::int64_t total = 0;
  int parts = 0;
  const char* at = text.data();
  const char* const end = text.data() + text.size();
  while (true) {
    std::int64_t part = 0;
    const auto [next, error] = std::from_chars(at, end, part);
    // Rejects an unparsable or empty part, a negative one, a later part of 60 or more, and any
    // part over 1,000,000, which keeps total*60 well inside int64.
    if (error != std::errc() || next == at || part < 0 || (parts > 0 && part >= 60) || part > 1'000'000) {
      return std::nullopt;
    }
    total = total * 60 + part;
    ++parts;
    at = next;
    if (at == end) {
      break;
    }
    // A fourth part or any separator but ':' is refused; a trailing colon, as in "1:", leaves an
    // empty part that the check above refuses.
    if (*at != ':' || parts == 3) {
      return std::nullopt;
    }
    ++at;
  }
  return total;
}

double speedOption(const Invocation& invocation) {
  const std::string text = invocation.value("--speed", "1");
  double speed = 0;
  // The whole text must be a number, so "1.5x" is refused even though from_chars reads 1.5 from
  // it.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), speed);
  if (error != std::errc() || end != text.data() + text.size() || speed < PlaybackStream::minSpeed ||
      speed > PlaybackStream::maxSpeed) {
    throw UsageError(utf8(Cli::tr("속도는 0.75에서 2 사이의 수입니다: %1").arg(QString::fromStdString(text))),
                     "play");
  }
  return speed;
}

}  // namespace

QCoro::Task<void> play(const Invocation& invocation) {
  const std::string id = invocation.operands.at(0);
  const double speed = speedOption(invocation);
  std::int64_t from = 0;
  if (invocation.values.contains("--from")) {
    const std::optional<std::int64_t> seconds = clockSeconds(invocation.value("--from", ""));
    if (!seconds) {
      throw UsageError(utf8(Cli::tr("시작 위치는 시:분:초 형식입니다: %1")
                                .arg(QString::fromStdString(invocation.value("--from", "")))),
                       "play");
    }
    from = *seconds;
  }
  // Checked before the player opens, so a bad id fails with the note's own error rather than the
  // player's.
  requireNote(id);

  NotePlayer player(dataRoot());
  co_await player.open(QString::fromStdString(id));
  if (!player.available()) {
    throw NativeError::message(messages::playbackNoAudio);
  }
  // A start equal to the length is refused as well: for a 60 s note, --from 1:00 gives 60000 >=
  // 60000.
  if (from * 1000 >= player.durationMs()) {
    const std::string length = duration(static_cast<double>(player.durationMs()) / 1000.0);
    throw UsageError(
        utf8(Cli::tr("시작 위치가 노트 길이(%1)를 넘습니다.").arg(QString::fromStdString(length))), "play");
  }

  // The progress line is drawn only when standard error is a terminal; otherwise only problems and
  // the closing message go there.
  const bool live = ::isatty(STDERR_FILENO) == 1;
  bool drawn = false;
  const auto clearLine = [&] {
    if (drawn) {
      // Carriage return plus erase-line wipes the progress line, so a message printed next starts
      // on a clean line.
      std::fputs("\r\033[K", stderr);
      drawn = false;
    }
  };
  const auto drawLine = [&] {
    if (!live || !player.playing()) {
      return;
    }
    char speedText[16];
    // %.2g writes 1.5 as "1.5", 0.75 as "0.75" and 1 as "1".
    std::snprintf(speedText, sizeof speedText, "%.2g×", player.speed());
    const std::string line = "▶ " + duration(static_cast<double>(player.positionMs()) / 1000.0) + " / " +
                             duration(static_cast<double>(player.durationMs()) / 1000.0) + "  " + speedText;
    std::fprintf(stderr, "\r\033[K%s", line.c_str());
    std::fflush(stderr);
    drawn = true;
  };
  bool failed = false;
  bool ended = false;
  QObject::connect(&player, &NotePlayer::problem, [&](const QString& text, bool stopped) {
    clearLine();
    std::fprintf(stderr, "sayloom-cli: %s\n", text.toStdString().c_str());
    std::fflush(stderr);
    // The notice about silent gaps is not a failure; everything else stops playing.
    failed = failed || stopped;
  });
  QObject::connect(&player, &NotePlayer::positionChanged, drawLine);
  QObject::connect(&player, &NotePlayer::finished, [&] { ended = true; });

  // Ctrl+C (or termination) stops playing; that is how a listener ends it, so it is no failure.
  QObject context;
  // The stop callback may run on another thread, so the pause is queued onto the event loop
  // through `context`; onStop is destroyed before `context`, so no callback outlives it.
  std::stop_callback onStop(invocation.stop, [&context, &player] {
    QMetaObject::invokeMethod(
        &context, [&player] { player.pause(); }, Qt::QueuedConnection);
  });

  player.setSpeed(speed);
  player.seek(from * 1000);
  player.play();
  // Waits on playingChanged until the player stops, whether at the end, by a problem or by the
  // interrupt's pause.
  while (player.playing()) {
    co_await qCoro(&player, &NotePlayer::playingChanged);
  }
  clearLine();
  // The problem was already printed, so AlreadyReported makes the program exit with status 1 and
  // print nothing more.
  if (failed) {
    throw AlreadyReported();
  }
  // The closing message follows only the player's finished signal, not a pause from Ctrl+C.
  if (ended) {
    std::fprintf(stderr, "%s\n", utf8(Cli::tr("재생을 마쳤습니다.")).c_str());
  }
}

}  // namespace sayloom::cli
