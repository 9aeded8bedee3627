// Filling the places of a translatable text, and the pattern an error keeps for the views.
#include "core/translatable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/native_error.h"

namespace sayloom {
namespace {

// Each %N takes the Nth argument, counted from 1, and the text an argument brings in is not
// searched again: in "노트: %1 (%2)" the %2 inside "A%2B" stays, and only the pattern's own %2
// becomes "z".
TEST(FillPlacesTest, PutsEachArgumentInItsPlaceOnce) {
  const struct {
    const char* name;
    const char* pattern;
    std::vector<std::string> arguments;
    const char* filled;
  } cases[] = {
      {"in order", "%1개 조각, %2", {"3", "0:24"}, "3개 조각, 0:24"},
      {"out of order, as a translation may put them", "%2 of %1", {"a", "b"}, "b of a"},
      {"a place used twice", "%1 = %1", {"x"}, "x = x"},
      {"an argument's own place stays", "노트: %1 (%2)", {"A%2B", "z"}, "노트: A%2B (z)"},
      {"a place without an argument stays", "%1 and %3", {"a"}, "a and %3"},
      {"a percent that is no place", "100% of %1, %0, %", {"it"}, "100% of it, %0, %"},
      {"no arguments", "%1", {}, "%1"},
  };
  for (const auto& c : cases) {
    // Names the failing case in the test output, since all cases share one assertion.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fillPlaces(c.pattern, c.arguments), c.filled);
  }
}

// A view translates an error's pattern and fills its places; the description is the Korean one.
TEST(FillPlacesTest, AnErrorKeepsItsPatternAndArgumentsForTheViews) {
  // The argument itself contains %1, so the description also shows that one pass of filling leaves
  // an argument's markers as they are.
  const NativeError missing = NativeError::message("노트를 찾지 못했습니다: %1", {"A%1"});
  EXPECT_EQ(missing.description(), "노트를 찾지 못했습니다: A%1");
  EXPECT_EQ(missing.text(), missing.description());
  EXPECT_EQ(missing.pattern(), "노트를 찾지 못했습니다: %1");
  EXPECT_EQ(missing.arguments(), std::vector<std::string>{"A%1"});

  // With no arguments, %1 has nothing to take, so "100%1" is shown unchanged.
  const NativeError plain = NativeError::message("서버 메시지 100%1");
  EXPECT_EQ(plain.description(), "서버 메시지 100%1") << "a text without arguments is shown as it is";
  EXPECT_EQ(plain.pattern(), plain.description());

  // Built-in errors keep a shared message pattern, and the status 503 becomes the string argument
  // "503".
  EXPECT_EQ(NativeError::http(503).pattern(), messages::cloudRequestFailed);
  EXPECT_EQ(NativeError::http(503).arguments(), std::vector<std::string>{"503"});
  EXPECT_EQ(NativeError::futureVersion(3).pattern(), messages::futurePresetVersion);
}

}  // namespace
}  // namespace sayloom
