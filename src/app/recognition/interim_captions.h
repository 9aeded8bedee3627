#pragma once
// Captions of the chunk still being recorded. About every second the open chunk, as far as it has
// been recorded, is decoded quickly by the resident engine, and LocalAgreement-2 over successive
// answers splits its text into settled and tentative words. A chunk's interim line lasts until its
// final entries are in the note, so that the final text replaces it in one step. Interim text is
// never stored or sent anywhere: it lives in this object only.
//
// Pacing: one interim request at a time; none while the open chunk's last second is quiet (so a
// quiet room costs nothing); a decode slower than the step widens the step up to 3 s, a quick one
// narrows it back towards 1 s. The recognition service answers its requests one at a time in
// order, so a final chunk waits for at most the one interim decode in flight.
//
// Thread contract: main thread only. `close` must have completed before the recognition service
// is destroyed.
#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "app/concurrency/task_handle.h"
#include "core/chunk_files.h"
#include "core/local_agreement.h"

namespace sayloom {

class WhisperRecognitionService;

class InterimCaptions : public QObject {
  Q_OBJECT

public:
  static constexpr std::chrono::milliseconds shortestStep{1'000};
  static constexpr std::chrono::milliseconds longestStep{3'000};
  // A last second whose samples stay within this RMS is quiet: nothing is decoded.
  static constexpr double quietLevel = 150.0;

  using Snapshot = std::function<std::optional<chunks::OpenChunk>()>;

  explicit InterimCaptions(WhisperRecognitionService& recognizer, QObject* parent = nullptr);
  ~InterimCaptions() override;

  // Begins captioning the recording of note `noteID` in `language`; `snapshot` copies the open
  // chunk.
  void start(Snapshot snapshot, std::string noteID, std::string language, bool cpuOnly);
  // Ends the looks: no further request. The lines stay until their final entries arrive or `clear`.
  void stop();
  // Every line goes.
  void clear();
  // Stops, clears, and completes once the request in flight has ended.
  QCoro::Task<void> close();

  // Chunk `index`'s final entries are in the note: its line and every earlier one go.
  void finalArrived(std::int64_t index);

  struct Line {
    std::int64_t chunk = 0;
    LocalAgreement::Split text;
  };
  // The newest line with text; none when there is none.
  std::optional<Line> latest() const;
  bool running() const { return m_snapshot != nullptr; }
  // The note whose recording the lines belong to.
  const std::string& noteID() const { return m_noteID; }
  // Interim captions can be had: the resident engine runs or can be started.
  bool available() const;
  std::chrono::milliseconds step() const { return m_step; }
  // Interim requests answered, and ticks that found the room quiet, so far (for tests and benches).
  int looks() const { return m_looks; }
  int quietTicks() const { return m_quietTicks; }

signals:
  void changed();

private:
  void tick();
  QCoro::Task<void> look(chunks::OpenChunk chunk, std::stop_token stop);
  static bool quiet(const std::string& pcm);

  WhisperRecognitionService& m_recognizer;
  Snapshot m_snapshot;
  std::string m_noteID;
  std::string m_language;
  bool m_cpuOnly = false;
  QTimer m_timer;
  std::chrono::milliseconds m_step = shortestStep;
  std::optional<TaskHandle> m_inFlight;
  std::map<std::int64_t, LocalAgreement> m_lines;
  std::int64_t m_finalUpTo = -1;  // the newest chunk whose final entries are in
  int m_looks = 0;
  int m_quietTicks = 0;
};

}  // namespace sayloom
