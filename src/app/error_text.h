#pragma once
// Turns any caught exception, and any of the `messages` texts, into the text shown in `warning` or
// `status`, in the user's language.
#include <QString>
#include <QStringList>
#include <exception>

namespace sayloom {

// A NativeError's description translated (its pattern looked up in the catalogue, its places
// filled), a platform error's own text.
QString warningText(const std::exception& error);

// For catch (...) blocks: the text of the exception in flight.
QString currentExceptionText();

// One of the `messages` texts (context "sayloom::messages") in the user's language, its places
// %1 … %9 filled with `arguments` in one pass.
QString messageText(const char* pattern, const QStringList& arguments = {});

}  // namespace sayloom
