// LocalAgreement-2 over a sequence of interim hypotheses of one chunk.
#include "core/local_agreement.h"

#include <gtest/gtest.h>

#include <vector>

namespace sayloom {
namespace {

// One interim hypothesis fed to update and the split it must produce: settled text first, then the
// tentative rest.
struct Step {
  const char* hypothesis;
  LocalAgreement::Split expected;
};

TEST(LocalAgreementTest, SettlesWhatTwoHypothesesAgreeOnAndNeverTakesItBack) {
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"a growing sentence settles one agreement behind",
       {{"오늘은", {"", "오늘은"}},
        {"오늘은 날씨가", {"오늘은", "날씨가"}},
        {"오늘은 날씨가 좋네요", {"오늘은 날씨가", "좋네요"}},
        {"오늘은 날씨가 좋네요.", {"오늘은 날씨가", "좋네요."}}}},
      {"a revised tail is replaced, the settled head kept",
       {{"the cat sat", {"", "the cat sat"}},
        {"the cap sat on", {"the", "cap sat on"}},
        {"the cat sat on the mat", {"the", "cat sat on the mat"}}}},
      {"a hypothesis that contradicts the settled words leaves them",
       {{"hello world", {"", "hello world"}},
        {"hello world again", {"hello world", "again"}},
        {"yellow word", {"hello world", ""}},
        {"hello world again now", {"hello world", "again now"}}}},
      {"white space is not a word",
       {{"  one\ttwo ", {"", "one two"}}, {"one  two three", {"one two", "three"}}, {"", {"one two", ""}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case uses a fresh LocalAgreement, because it carries the previous hypothesis and the
    // settled words between calls.
    LocalAgreement agreement;
    std::string settledBefore;
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.hypothesis);
      const LocalAgreement::Split split = agreement.update(step.hypothesis);
      EXPECT_EQ(split, step.expected);
      // compare over the previous settled length returns 0 only when the new settled text starts
      // with it, so settled words never shrink.
      EXPECT_EQ(split.settled.compare(0, settledBefore.size(), settledBefore), 0) << "settled text shrank";
      settledBefore = split.settled;
    }
  }
}

}  // namespace
}  // namespace sayloom
