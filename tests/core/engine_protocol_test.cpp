// The resident engine's frames, request header, encoder window and loop guard.
#include "core/engine_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/native_error.h"

namespace sayloom::engine_protocol {
namespace {

TEST(EngineProtocolTest, FramesArriveWholeHoweverTheStreamIsCut) {
  // 3,000 bytes, so the audio frame spans several pieces of every size tried below except the
  // whole stream.
  const std::string pcm(3'000, '\x7f');
  const std::string stream =
      frame(encodeHeader({.language = "en", .useGpu = false, .threads = 2, .interim = true})) + frame(pcm) +
      frame("");
  // Pieces of 1 and 3 bytes cut inside a frame's four-byte length prefix, 4 cuts right after it,
  // and the whole stream arrives at once.
  for (const std::size_t piece :
       {std::size_t{1}, std::size_t{3}, std::size_t{4}, std::size_t{1'000}, stream.size()}) {
    SCOPED_TRACE(piece);
    FrameReader reader;
    std::vector<std::string> frames;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      reader.append(std::string_view(stream).substr(at, piece));
      // Every complete frame is drained after each append; the loop tests whether a payload is
      // present, not whether it is empty, so the closing empty frame is counted too.
      while (std::optional<std::string> payload = reader.next(maxAudioBytes)) {
        frames.push_back(std::move(*payload));
      }
    }
    ASSERT_EQ(frames.size(), 3U);
    EXPECT_EQ(decodeHeader(frames[0]),
              (Request{.language = "en", .useGpu = false, .threads = 2, .interim = true}));
    EXPECT_EQ(frames[1], pcm);
    EXPECT_EQ(frames[2], "");
  }
}

TEST(EngineProtocolTest, AFrameOverTheLimitIsRefusedBeforeItsBytesArrive) {
  FrameReader reader;
  // Only the four-byte prefix arrives, announcing one byte over maxHeaderBytes; next must refuse
  // on the prefix alone, without waiting for the payload.
  reader.append(frame(std::string(maxHeaderBytes + 1, ' ')).substr(0, 4));
  EXPECT_THROW(reader.next(maxHeaderBytes), FrameTooLarge);
  // A length prefix of 0xFFFFFFFF, as garbage on the stream would give.
  FrameReader garbage;
  garbage.append("\xff\xff\xff\xff{");
  // The same refusal holds against the larger maxAnswerBytes limit.
  EXPECT_THROW(garbage.next(maxAnswerBytes), FrameTooLarge);
}

TEST(EngineProtocolTest, HeadersOfTheWrongShapeAreRefused) {
  // Refused: an empty text, an array, text that is not JSON, a missing or numeric language, a
  // string for gpu, threads of 0 or 2.5, audioContext of 1501 or -1, an empty language, and an
  // interim that is not a boolean.
  for (const char* header : {
           "",
           "[]",
           "not json",
           R"({"gpu": true, "threads": 2, "audioContext": 0})",
           R"({"language": 3, "gpu": true, "threads": 2, "audioContext": 0})",
           R"({"language": "ko", "gpu": "yes", "threads": 2, "audioContext": 0})",
           R"({"language": "ko", "gpu": true, "threads": 0, "audioContext": 0})",
           R"({"language": "ko", "gpu": true, "threads": 2.5, "audioContext": 0})",
           R"({"language": "ko", "gpu": true, "threads": 2, "audioContext": 1501})",
           R"({"language": "ko", "gpu": true, "threads": 2, "audioContext": -1})",
           R"({"language": "", "gpu": true, "threads": 2, "audioContext": 0})",
           R"({"language": "ko", "gpu": true, "threads": 2, "audioContext": 0, "interim": 1})",
       }) {
    SCOPED_TRACE(header);
    EXPECT_THROW(decodeHeader(header), NativeError);
  }
}

TEST(EngineProtocolTest, TheEncoderWindowFollowsTheAudioLength) {
  const struct {
    double seconds;
    int frames;
  } cases[] = {
      {0.0, 256},     // nothing to hear: the smallest window
      {1.0, 256},     // 178 frames, raised to the smallest
      {8.0, 528},     // a full chunk
      {7.99, 528},    // rounded up, never cut short
      {27.44, 1500},  // 1372 + 128
      {60.0, 1500},   // never beyond the model's window
  };
  // The cases fit 50 frames a second plus 128: 8.0 s gives 400 + 128 = 528, 7.99 s gives 399.5,
  // rounded up to 400, so again 528, 1.0 s gives 178, raised to 256, and 60 s gives 3,128, held at
  // 1,500.
  for (const auto& each : cases) {
    SCOPED_TRACE(each.seconds);
    EXPECT_EQ(audioContextFor(each.seconds), each.frames);
  }
}

TEST(EngineProtocolTest, TheLoopGuardCatchesRepeatsAndRunawayAnswers) {
  std::vector<std::int32_t> speech;
  // Thirty tokens cycling through 100 to 116.
  for (std::int32_t i = 0; i < 30; ++i) {
    speech.push_back(100 + i % 17);  // a run of four comes back once at most: ordinary text
  }
  std::vector<std::int32_t> phrase3;
  for (int i = 0; i < 3; ++i) {
    phrase3.insert(phrase3.end(), {7, 8, 9, 10});
  }
  const std::vector<std::int32_t> phrase2 = {7, 8, 9, 10, 1, 2, 7, 8, 9, 10};
  const std::vector<std::int32_t> sameToken(6, 42);
  const struct {
    const char* name;
    std::vector<std::int32_t> tokens;
    double seconds;
    bool loop;
  } cases[] = {
      {"ordinary speech", speech, 8.0, false},
      {"a phrase three times", phrase3, 8.0, true},
      {"a phrase twice", phrase2, 8.0, false},
      {"one token six times", sameToken, 8.0, true},
      {"more than six tokens a second", speech, 4.0, true},
      {"nothing", {}, 8.0, false},
  };
  // The two speech cases differ only in length: 30 tokens in 8 s is 3.75 a second and passes,
  // while in 4 s it is 7.5 a second, over six, and is caught. A phrase is caught at three times
  // but not twice, and no tokens are no loop.
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    EXPECT_EQ(repeatsItself(each.tokens, each.seconds), each.loop);
  }
}

}  // namespace
}  // namespace sayloom::engine_protocol
