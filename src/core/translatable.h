#pragma once
// User-facing texts of the core, marked for translation without Qt. The core keeps them in Korean,
// the source language of every translation; the layers that show them look them up in the user's
// language under their context (lupdate reads SAYLOOM_TR_NOOP as QT_TRANSLATE_NOOP).
//
// A text that carries a value (a path, a number) has places %1 … %9 instead of being put together
// from pieces, so a translation can put the value where its language wants it.
#include <string>
#include <string_view>
#include <vector>

// `text`, unchanged; `context` is a string literal naming its group in the catalogue. The core's
// and the application layer's message texts use "sayloom::messages".
#define SAYLOOM_TR_NOOP(context, text) text

namespace sayloom {

// `pattern` with every %1 … %9 replaced by arguments[0] … arguments[8], in one pass: a "%2" inside
// an argument stays as it is. A place without an argument, and a "%" not followed by 1 … 9, are
// kept unchanged.
std::string fillPlaces(std::string_view pattern, const std::vector<std::string>& arguments);

}  // namespace sayloom
