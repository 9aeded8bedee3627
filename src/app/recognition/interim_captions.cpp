// Pacing interim looks at the open chunk and settling their words.
#include "app/recognition/interim_captions.h"

#include <cmath>

#include "app/recognition/whisper_recognition_service.h"
#include "core/chunk_files.h"

namespace sayloom {

InterimCaptions::InterimCaptions(WhisperRecognitionService& recognizer, QObject* parent)
    : QObject(parent), m_recognizer(recognizer) {
  m_timer.setSingleShot(true);
  connect(&m_timer, &QTimer::timeout, this, &InterimCaptions::tick);
}

InterimCaptions::~InterimCaptions() {
  if (m_inFlight) {
    // This requests cancellation of the look still in flight; look checks the token after its
    // await before touching state.
    m_inFlight->cancel();
  }
}

void InterimCaptions::start(Snapshot snapshot, std::string noteID, std::string language, bool cpuOnly) {
  // Stopping and clearing first means a look left over from an earlier recording sees no snapshot
  // and drops its answer, and old lines do not carry over.
  stop();
  clear();
  m_snapshot = std::move(snapshot);
  m_noteID = std::move(noteID);
  m_language = std::move(language);
  m_cpuOnly = cpuOnly;
  // Every recording begins at the 1 s step, whatever the last one had widened to.
  m_step = shortestStep;
  m_timer.start(m_step);
}

void InterimCaptions::stop() {
  m_timer.stop();
  // A null snapshot is what running() reports and what tick and look check to give up.
  m_snapshot = nullptr;
  if (m_inFlight) {
    m_inFlight->cancel();
  }
}

void InterimCaptions::clear() {
  // The watermark is reset so that chunk 0 of a new recording is not filtered out as already
  // final.
  m_finalUpTo = -1;
  if (!m_lines.empty()) {
    m_lines.clear();
    emit changed();
  }
}

QCoro::Task<void> InterimCaptions::close() {
  stop();
  clear();
  if (m_inFlight) {
    // The handle is copied because look resets m_inFlight when it ends.
    const TaskHandle inFlight = *m_inFlight;
    co_await inFlight.waitForEnd();
  }
}

void InterimCaptions::finalArrived(std::int64_t index) {
  m_finalUpTo = std::max(m_finalUpTo, index);
  bool removed = false;
  while (!m_lines.empty() && m_lines.begin()->first <= index) {
    m_lines.erase(m_lines.begin());
    removed = true;
  }
  if (removed) {
    emit changed();
  }
}

std::optional<InterimCaptions::Line> InterimCaptions::latest() const {
  // The search runs newest first, skipping lines whose split is still empty.
  for (auto line = m_lines.rbegin(); line != m_lines.rend(); ++line) {
    const LocalAgreement::Split& text = line->second.current();
    if (!text.settled.empty() || !text.tentative.empty()) {
      return Line{line->first, text};
    }
  }
  return std::nullopt;
}

bool InterimCaptions::available() const { return m_recognizer.residentEngineAvailable(); }

bool InterimCaptions::quiet(const std::string& pcm) {
  // At two bytes per sample, this counts at most one second's worth of samples (bytesPerSecond /
  // 2), or fewer when the chunk is shorter.
  const std::size_t lastSecond = std::min<std::size_t>(pcm.size() / 2, chunks::bytesPerSecond / 2);
  if (lastSecond == 0) {
    return true;
  }
  double sum = 0;
  for (std::size_t i = pcm.size() / 2 - lastSecond; i < pcm.size() / 2; ++i) {
    // Each sample is built from its little-endian bytes: low byte first, then the high byte
    // shifted by 8, then reinterpreted as signed.
    const auto sample = static_cast<std::int16_t>(
        static_cast<std::uint16_t>(static_cast<unsigned char>(pcm[2 * i])) |
        static_cast<std::uint16_t>(static_cast<unsigned char>(pcm[2 * i + 1]) << 8));
    sum += static_cast<double>(sample) * sample;
  }
  // For example, a last second of samples all at ±100 has an RMS of 100, which is under 150, so it
  // counts as quiet.
  return std::sqrt(sum / static_cast<double>(lastSecond)) < quietLevel;
}

void InterimCaptions::tick() {
  if (!m_snapshot) {
    return;
  }
  // Only one request is allowed at a time. While one runs, or no resident engine is available, the
  // timer is just re-armed.
  if (m_inFlight || !m_recognizer.residentEngineAvailable()) {
    m_timer.start(m_step);
    return;
  }
  std::optional<chunks::OpenChunk> chunk = m_snapshot();
  // Less than half a second says nothing yet; a quiet room costs nothing.
  if (!chunk || chunk->index <= m_finalUpTo || chunk->pcm.size() < chunks::bytesPerSecond / 2) {
    m_timer.start(m_step);
    return;
  }
  if (quiet(chunk->pcm)) {
    ++m_quietTicks;
    m_timer.start(m_step);
    return;
  }
  // m_inFlight is set before attaching, so that any tick during the look sees it busy.
  const TaskHandle task;
  m_inFlight = task;
  task.attach(look(std::move(*chunk), task.token()));
}

QCoro::Task<void> InterimCaptions::look(chunks::OpenChunk chunk, std::stop_token stop) {
  const auto began = std::chrono::steady_clock::now();
  std::optional<std::string> text =
      co_await m_recognizer.transcribeInterim(chunk.pcm, m_language, m_cpuOnly, stop);
  // This is cleared before the early return, so a cancelled or stale look still frees the way for
  // the next tick.
  m_inFlight.reset();
  if (stop.stop_requested() || !m_snapshot) {
    co_return;
  }
  const auto took =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
  // Slower than the step: look less often rather than fall behind; quick: come back towards 1 s.
  if (took > m_step) {
    // With a 1000 ms step, a 1400 ms decode gives 1650 ms. With a 3000 ms step, a 1000 ms decode
    // is under half, so the step becomes 2500 ms.
    m_step = std::min(longestStep, took + std::chrono::milliseconds(250));
  } else if (took < m_step / 2) {
    m_step = std::max(shortestStep, m_step - std::chrono::milliseconds(500));
  }
  // The decode time is subtracted so that looks start about one step apart, clamped at zero.
  m_timer.start(std::max(std::chrono::milliseconds(0), m_step - took));
  // The answer is dropped if the chunk's final entries arrived during the decode.
  if (text && chunk.index > m_finalUpTo) {
    ++m_looks;
    // operator[] creates the chunk's LocalAgreement on its first answer, and changed is emitted
    // only when the split actually moved.
    const LocalAgreement::Split before = m_lines[chunk.index].current();
    if (m_lines[chunk.index].update(*text) != before) {
      emit changed();
    }
  }
}

}  // namespace sayloom
