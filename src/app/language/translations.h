#pragma once
// The language of every text of the application and of the command line. The texts are written in
// Korean, the source language, which needs no catalogue; another language is the compiled
// catalogue "sayloom_<language>.qm" among the resources under ":/i18n" (made from
// i18n/sayloom_<language>.ts), found by the language's name alone, so a new language adds a file
// and no code.
//
// Threads: main thread, once, after the QCoreApplication is made and before any text is made (a
// text made earlier stays Korean).
#include <QString>
#include <QStringList>
#include <memory>

class QCoreApplication;
class QTranslator;

namespace sayloom {

// The catalogue for the first of `languages` (BCP 47 names such as "en-GB", most wanted first)
// that is Korean or has one: null when that is Korean or none has one.
std::unique_ptr<QTranslator> translatorFor(const QStringList& languages);

// Installs the catalogue of the desktop's language: the languages Qt reads from LANGUAGE, LC_ALL,
// LC_MESSAGES and LANG. In the C and POSIX locales the texts stay Korean whatever LANGUAGE says,
// as gettext's programs do. Returns the catalogue's language ("en"), empty when the texts stay
// Korean.
QString installTranslations(QCoreApplication& application);

}  // namespace sayloom
