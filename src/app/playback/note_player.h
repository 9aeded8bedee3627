#pragma once
// Listening to a saved note: the part that plays a note's stored audio through the sound server
// from any position at 0.75× to 2× (pitch kept), reports where the play head is, and holds the
// note's waveform overview. Opening a note lists its chunks and loads (or builds) its waveform on
// a pool thread; playing reads the chunks on a worker thread (app/playback/playback_stream.h).
//
// A missing or short chunk plays as silence and is reported once per note; the sound server going
// away, or the note's audio vanishing, stops playback with a message. Nothing here changes a note.
//
// Threads: main thread only. The stream's events are posted to the main thread.
//
// Errors: operations never throw; failures end in `problem` (a user-facing text) and a stopped
// player. The notice about silent gaps comes through `problem` too, with `stopped` false.
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/playback/playback_stream.h"
#include "core/translatable.h"
#include "core/waveform.h"
#include "platform/audio_sink.h"

namespace sayloom::messages {
inline constexpr const char* playbackOutputLost =
    SAYLOOM_TR_NOOP("sayloom::messages", "사운드 서버와 연결이 끊겨 재생을 멈췄습니다.");
inline constexpr const char* playbackNoteGone =
    SAYLOOM_TR_NOOP("sayloom::messages", "재생하던 노트가 삭제되어 재생을 멈췄습니다.");
inline constexpr const char* playbackNoOutput =
    SAYLOOM_TR_NOOP("sayloom::messages", "소리를 재생할 수 없습니다: %1");  // %1: why
// %1: the chunks' numbers, from 1, separated by ", ".
inline constexpr const char* playbackGaps =
    SAYLOOM_TR_NOOP("sayloom::messages", "오디오 조각이 없거나 짧은 부분은 무음으로 재생합니다: 조각 %1");
inline constexpr const char* playbackNoAudio =
    SAYLOOM_TR_NOOP("sayloom::messages", "이 노트에는 재생할 오디오가 없습니다.");
}  // namespace sayloom::messages

namespace sayloom {

class NotePlayer : public QObject {
  Q_OBJECT
public:
  using SinkFactory = std::function<std::unique_ptr<platform::AudioSink>()>;

  // Notes are found under root / "Notes"; `makeSink` makes each run's output (PulseSink by default).
  explicit NotePlayer(std::filesystem::path root, SinkFactory makeSink = {}, QObject* parent = nullptr);
  ~NotePlayer() override;

  // Opens note `id` (stopping what plays), or closes the player with nothing. Resolves once the
  // note's chunks are listed and its waveform is ready; `available` then says whether it has audio.
  QCoro::Task<void> open(std::optional<QString> id);
  // Closes the note now (it is being recorded or was deleted): stops and forgets it.
  void close();

  std::optional<QString> noteID() const { return m_noteID; }
  bool available() const { return m_timeline.totalSamples() > 0; }
  bool playing() const { return m_stream != nullptr; }
  qint64 positionMs() const;
  qint64 durationMs() const { return chunks::millisecondsAt(m_timeline.totalSamples()); }
  double speed() const { return m_speed; }
  const waveform::Overview& waveform() const { return m_waveform; }
  // Chunks whose audio is missing or short (they play as silence).
  const std::vector<std::int64_t>& gaps() const { return m_gaps; }

  void play();
  void pause();
  void togglePlaying();
  // Moves the play head to `ms` (held within the note); playing goes on from there.
  void seek(qint64 ms);
  // Held within 0.75…2; playing goes on at the new speed from where it is.
  void setSpeed(double speed);

signals:
  void noteChanged();  // another note was opened, or the player closed
  void playingChanged();
  void positionChanged();  // while playing, about 20 times a second, and on seek
  void speedChanged();
  void finished();  // played to the note's end
  void problem(const QString& text, bool stopped);

private:
  void startStream();
  void stopStream();
  void onEvent(PlaybackStream::Event event);

  std::filesystem::path m_root;
  SinkFactory m_makeSink;
  std::optional<QString> m_noteID;
  chunks::Timeline m_timeline;
  std::vector<std::int64_t> m_gaps;
  bool m_gapsReported = false;
  waveform::Overview m_waveform;
  std::unique_ptr<PlaybackStream> m_stream;
  std::int64_t m_position = 0;  // in samples, while not playing
  double m_speed = 1.0;
  quint64 m_generation = 0;  // of open()
  quint64 m_run = 0;         // of the stream whose events count
  QTimer m_tick;
};

}  // namespace sayloom
