// Decoding one request's audio with the resident model, and the answer's JSON.
#include "engine/speech_engine.h"

#include <ggml-backend.h>
#include <whisper.h>

#include <nlohmann/json.hpp>
#include <vector>

namespace sayloom::engine {

namespace {

// More words than a caption line holds.
constexpr int interimTokens = 48;

// Whether ggml offers a graphics device: none when the engine was built without one, when the
// environment hides every device, or when the Vulkan loader finds no working driver.
bool hasGraphicsDevice() {
  for (std::size_t i = 0; i < ggml_backend_dev_count(); ++i) {
    const enum ggml_backend_dev_type type = ggml_backend_dev_type(ggml_backend_dev_get(i));
    if (type == GGML_BACKEND_DEVICE_TYPE_GPU || type == GGML_BACKEND_DEVICE_TYPE_IGPU) {
      return true;
    }
  }
  return false;
}

std::string errorAnswer(const std::string& message) { return nlohmann::json{{"error", message}}.dump(); }

// The segments in whisper-cli's JSON shape (offsets in ms), each with its no-speech probability,
// and the text tokens of all of them in order, for the caller's loop check.
std::string segmentsAnswer(whisper_context* context) {
  nlohmann::json transcription = nlohmann::json::array();
  nlohmann::json tokens = nlohmann::json::array();
  const whisper_token endOfText = whisper_token_eot(context);
  for (int segment = 0; segment < whisper_full_n_segments(context); ++segment) {
    transcription.push_back({{"offsets",
                              {{"from", whisper_full_get_segment_t0(context, segment) * 10},
                               {"to", whisper_full_get_segment_t1(context, segment) * 10}}},
                             {"text", whisper_full_get_segment_text(context, segment)},
                             {"noSpeech", whisper_full_get_segment_no_speech_prob(context, segment)}});
    for (int token = 0; token < whisper_full_n_tokens(context, segment); ++token) {
      const whisper_token id = whisper_full_get_token_id(context, segment, token);
      if (id < endOfText) {
        tokens.push_back(id);
      }
    }
  }
  // A segment may end inside a multi-byte character; it becomes U+FFFD, as whisper-cli's file is
  // repaired when it is read.
  return nlohmann::json{{"transcription", transcription}, {"tokens", tokens}}.dump(
      -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

SpeechEngine::SpeechEngine(std::filesystem::path model) : m_model(std::move(model)) {}

SpeechEngine::~SpeechEngine() {
  if (m_context != nullptr) {
    whisper_free(m_context);
  }
}

bool SpeechEngine::load(bool useGpu) {
  if (m_context != nullptr && m_contextUsesGpu == useGpu) {
    return true;
  }
  if (m_context != nullptr) {
    whisper_free(m_context);
    m_context = nullptr;
  }
  whisper_context_params params = whisper_context_default_params();
  params.use_gpu = useGpu;
  params.flash_attn = true;
  m_context = whisper_init_from_file_with_params(m_model.c_str(), params);
  m_contextUsesGpu = useGpu;
  return m_context != nullptr;
}

std::string SpeechEngine::answer(const engine_protocol::Request& request, std::span<const char> pcm) {
  if (request.language != "auto" && whisper_lang_id(request.language.c_str()) == -1) {
    return errorAnswer("unknown language '" + request.language + "'");
  }
  // whisper.cpp would quietly decode on the processor; the caller must know, to say which device
  // is in use and to keep its later chunks off the missing one.
  if (request.useGpu && !hasGraphicsDevice()) {
    return errorAnswer("no graphics device to recognise on");
  }
  if (!load(request.useGpu)) {
    return errorAnswer("cannot load the model " + m_model.string());
  }
  std::vector<float> samples(pcm.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const auto low = static_cast<std::uint16_t>(static_cast<unsigned char>(pcm[2 * i]));
    const auto high = static_cast<std::uint16_t>(static_cast<unsigned char>(pcm[2 * i + 1]));
    samples[i] = static_cast<float>(static_cast<std::int16_t>(low | (high << 8))) / 32768.0F;
  }

  // whisper-cli's defaults, and the options Sayloom gives it (-nt, -np).
  whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_BEAM_SEARCH);
  params.print_realtime = false;
  params.print_progress = false;
  params.print_timestamps = false;
  params.print_special = false;
  params.no_timestamps = true;
  params.language = request.language.c_str();
  params.n_threads = request.threads;
  params.audio_ctx = request.audioContext;
  params.greedy.best_of = whisper_full_default_params(WHISPER_SAMPLING_GREEDY).greedy.best_of;
  params.beam_search.beam_size =
      whisper_full_default_params(WHISPER_SAMPLING_BEAM_SEARCH).beam_search.beam_size;
  params.temperature = 0.0F;
  params.temperature_inc = 0.2F;
  params.entropy_thold = 2.40F;
  params.logprob_thold = -1.00F;
  params.no_speech_thold = 0.6F;
  params.thold_pt = 0.01F;
  if (request.interim) {
    // A caption of a chunk still being recorded, replaced by the chunk's final transcript: the
    // quickest decode that reads well enough.
    params.strategy = WHISPER_SAMPLING_GREEDY;
    params.greedy.best_of = 1;
    params.single_segment = true;
    params.max_tokens = interimTokens;
    params.temperature_inc = 0.0F;
    params.no_context = true;
  }
  if (whisper_full(m_context, params, samples.data(), static_cast<int>(samples.size())) != 0) {
    return errorAnswer("the decoder failed");
  }
  return segmentsAnswer(m_context);
}

}  // namespace sayloom::engine
