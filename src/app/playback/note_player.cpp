// The note player: open a note, play, pause, seek and change speed, report the play head.
#include "app/playback/note_player.h"

#include <algorithm>
#include <cmath>

#include "app/concurrency/main_thread.h"
#include "app/concurrency/serial_worker.h"
#include "app/error_text.h"
#include "core/data_paths.h"
#include "platform/pulse_sink.h"

namespace sayloom {

NotePlayer::NotePlayer(std::filesystem::path root, SinkFactory makeSink, QObject* parent)
    : QObject(parent), m_root(std::move(root)), m_makeSink(std::move(makeSink)) {
  // An empty factory falls back to the sound server's sink; startStream makes a fresh sink for
  // each run.
  if (!m_makeSink) {
    m_makeSink = [] { return std::make_unique<platform::PulseSink>(); };
  }
  // 50 ms gives positionChanged about 20 times a second. The timer runs only while a stream
  // exists.
  m_tick.setInterval(50);
  connect(&m_tick, &QTimer::timeout, this, &NotePlayer::positionChanged);
}

// Stopping here joins the stream's worker before the members it reads are destroyed.
NotePlayer::~NotePlayer() { stopStream(); }

qint64 NotePlayer::positionMs() const {
  // While playing, the stream's count is the truth; m_position holds only what the last stop or
  // seek saved.
  return chunks::millisecondsAt(m_stream != nullptr ? m_stream->position() : m_position);
}

QCoro::Task<void> NotePlayer::open(std::optional<QString> id) {
  // Every call bumps the generation first, so an earlier open whose load finishes later finds a
  // mismatch after its await and drops its result.
  const quint64 generation = ++m_generation;
  // Reopening the note that is playing leaves it undisturbed; reopening it while paused reloads
  // its chunks and waveform.
  if (id == m_noteID && id && playing()) {
    co_return;
  }
  const bool sameNote = id == m_noteID;
  stopStream();
  m_noteID = id;
  // Only a different note clears timeline, gaps, waveform and position; the same note keeps its
  // position, which is later held within the reloaded length.
  if (!sameNote) {
    m_timeline = {};
    m_gaps.clear();
    m_gapsReported = false;
    m_waveform = {};
    m_position = 0;
    emit noteChanged();
  }
  if (!id) {
    co_return;
  }
  struct Loaded {
    chunks::Timeline timeline;
    waveform::Overview overview;
  };
  // The lambda holds only copies of root and id, so it runs on a pool thread without touching this
  // object. A note without an Audio folder yields an empty timeline, making available() false.
  auto load = [root = m_root, note = id->toStdString()]() -> Loaded {
    const std::filesystem::path folder = DataPaths::noteDirectory(note, root);
    std::error_code error;
    if (!std::filesystem::is_directory(folder / "Audio", error)) {
      return {};
    }
    return {chunks::Timeline::scan(folder / "Audio"), waveform::load(folder)};
  };
  // The QPointer detects the player being destroyed while the load is awaited.
  QPointer<NotePlayer> self(this);
  Loaded loaded;
  try {
    loaded = co_await runInBackground(std::move(load));
  } catch (const std::exception& error) {
    if (self && generation == m_generation) {
      emit problem(warningText(error), true);
    }
    co_return;
  }
  if (!self || generation != m_generation) {
    co_return;
  }
  m_timeline = std::move(loaded.timeline);
  m_waveform = std::move(loaded.overview);
  m_gaps = m_timeline.gaps();
  // Example: a position of 480000 samples kept from before, with the reloaded note totalling
  // 320000, becomes 320000.
  m_position = std::min(m_position, m_timeline.totalSamples());
  emit noteChanged();
}

void NotePlayer::close() {
  // Bumping the generation makes any open still loading discard its result.
  ++m_generation;
  stopStream();
  m_noteID.reset();
  m_timeline = {};
  m_gaps.clear();
  m_waveform = {};
  m_position = 0;
  emit noteChanged();
}

void NotePlayer::play() {
  if (m_stream != nullptr || !m_noteID) {
    return;
  }
  if (!available()) {
    emit problem(messageText(messages::playbackNoAudio), true);
    return;
  }
  if (m_position >= m_timeline.totalSamples()) {
    m_position = 0;  // from the end, play starts over
  }
  // The notice comes once per note; opening a different note resets it. Chunk indices count from 0
  // and names from 1, so gaps {0, 3} read "1, 4".
  if (!m_gaps.empty() && !m_gapsReported) {
    m_gapsReported = true;
    QStringList names;
    for (const std::int64_t index : m_gaps) {
      names << QString::number(index + 1);
    }
    emit problem(messageText(messages::playbackGaps, {names.join(QStringLiteral(", "))}), false);
  }
  startStream();
}

void NotePlayer::pause() {
  if (m_stream == nullptr) {
    return;
  }
  stopStream();
}

void NotePlayer::togglePlaying() { playing() ? pause() : play(); }

void NotePlayer::seek(qint64 ms) {
  // Negative times count as 0, and times past the end are held at the note's last sample.
  const std::int64_t target =
      std::clamp<std::int64_t>(chunks::samplesAt(std::max<qint64>(ms, 0)), 0, m_timeline.totalSamples());
  const bool wasPlaying = playing();
  if (wasPlaying) {
    // Bumping the run first makes events the old stream already posted fail their run check and be
    // ignored.
    ++m_run;
    m_stream.reset();  // a new run from the new place; the state stays "playing"
    m_tick.stop();
  }
  m_position = target;
  if (wasPlaying) {
    startStream();
    // A new run that failed to start leaves the player stopped, and listeners are told.
    if (m_stream == nullptr) {
      emit playingChanged();
    }
  }
  emit positionChanged();
}

void NotePlayer::setSpeed(double speed) {
  const double held = std::clamp(speed, PlaybackStream::minSpeed, PlaybackStream::maxSpeed);
  // Example: setSpeed(3) holds to 2; a later setSpeed(2.5) also holds to 2 and returns here.
  if (std::abs(held - m_speed) < 1e-9) {
    return;
  }
  m_speed = held;
  emit speedChanged();
  if (playing()) {
    // A stream keeps its speed for its whole run, so a change while playing starts a new run
    // through seek from the current position.
    seek(positionMs());
  }
}

void NotePlayer::startStream() {
  const bool wasPlaying = playing();
  const std::filesystem::path audio = DataPaths::audioDirectory(m_noteID->toStdString(), m_root);
  QPointer<NotePlayer> self(this);
  // Each run gets a new number, captured by the event lambda; the posted call checks it on the
  // main thread, so events from a replaced or stopped run are dropped.
  const quint64 run = ++m_run;
  auto events = [self, run](PlaybackStream::Event event) {
    postToMainThread([self, run, event] {
      if (self && self->m_run == run) {
        self->onEvent(event);
      }
    });
  };
  try {
    m_stream = std::make_unique<PlaybackStream>(m_makeSink(), audio, m_timeline, m_position, m_speed, events);
    m_stream->start();
  } catch (const std::exception& error) {
    // On failure the player stays stopped and playingChanged is not emitted.
    m_stream.reset();
    emit problem(messageText(messages::playbackNoOutput, {QString::fromUtf8(error.what())}), true);
    return;
  }
  m_tick.start();
  if (!wasPlaying) {
    emit playingChanged();
  }
}

void NotePlayer::stopStream() {
  if (m_stream == nullptr) {
    return;
  }
  // The heard position is saved before the stream goes, so the next play resumes there.
  m_position = m_stream->position();
  ++m_run;
  m_stream.reset();
  m_tick.stop();
  emit playingChanged();
  emit positionChanged();
}

void NotePlayer::onEvent(PlaybackStream::Event event) {
  switch (event) {
    case PlaybackStream::Event::finished:
      // The output has taken the last sample; the run ends once the server has played what it
      // holds (about 0.1 s).
      QTimer::singleShot(250, this, [this, run = m_run] {
        if (run == m_run && playing()) {
          stopStream();
          // Leaving the position at the end makes the next play start over from 0.
          m_position = m_timeline.totalSamples();
          emit positionChanged();
          emit finished();
        }
      });
      return;
    case PlaybackStream::Event::outputLost:
      stopStream();
      emit problem(messageText(messages::playbackOutputLost), true);
      return;
    case PlaybackStream::Event::audioGone:
      // Closing forgets the note, because its audio is gone.
      close();
      emit problem(messageText(messages::playbackNoteGone), true);
      return;
  }
}

}  // namespace sayloom
