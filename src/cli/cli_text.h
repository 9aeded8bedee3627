#pragma once
// The texts of sayloom-cli in the user's language: written in Korean, the source of every
// translation, and looked up as `Cli::tr("...")` (a table's text is marked with
// QT_TRANSLATE_NOOP("Cli", "...") and looked up when it is shown). Main thread.
#include <QCoreApplication>
#include <QString>
#include <string>

namespace sayloom::cli {

// The context is the bare class name, as written at the calls: lupdate cannot always tell which
// namespace a function returning std::string is in, and then names the context as written.
class Cli {
  Q_DECLARE_TR_FUNCTIONS(Cli)
};

// `text` as UTF-8, for standard output and error.
inline std::string utf8(const QString& text) { return text.toStdString(); }

}  // namespace sayloom::cli
