#pragma once
// One whisper.cpp model and one decoding state, loaded at the first request and kept for the next
// ones: the work of the resident engine behind its framed protocol (core/engine_protocol.h).
//
// Error convention: `answer` never throws for a request it cannot serve; it returns the protocol's
// {"error": "..."} answer instead (a model that does not load, a failed decode), so the caller
// only frames and writes what it gets. One thread; not shareable.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "core/engine_protocol.h"

struct whisper_context;

namespace sayloom::engine {

class SpeechEngine {
public:
  explicit SpeechEngine(std::filesystem::path model);
  ~SpeechEngine();
  SpeechEngine(const SpeechEngine&) = delete;
  SpeechEngine& operator=(const SpeechEngine&) = delete;

  // The answer for `pcm` (16 kHz mono 16-bit little-endian samples) decoded as `request` asks,
  // with the same decoding parameters whisper-cli uses for Sayloom's command line (five beams,
  // temperature fallback, no timestamps), so both engines give the same segments; an interim
  // request is decoded greedily into one short segment.
  std::string answer(const engine_protocol::Request& request, std::span<const char> pcm);

private:
  // Loads the model for the processor `request` names, unless it is loaded for it already.
  bool load(bool useGpu);

  std::filesystem::path m_model;
  whisper_context* m_context = nullptr;
  bool m_contextUsesGpu = false;
};

}  // namespace sayloom::engine
