// Finding the catalogue of the desktop's language and installing it for every text.
#include "app/language/translations.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace sayloom {

namespace {

const QString catalogueName = QStringLiteral("sayloom");
const QString catalogueFolder = QStringLiteral(":/i18n");

}  // namespace

std::unique_ptr<QTranslator> translatorFor(const QStringList& languages) {
  for (const QString& name : languages) {
    const QLocale language(name);
    if (language.language() == QLocale::Korean) {
      return nullptr;
    }
    if (language.language() == QLocale::C || language.language() == QLocale::AnyLanguage) {
      continue;
    }
    auto translator = std::make_unique<QTranslator>();
    // Tries "sayloom_en_GB.qm", then "sayloom_en.qm", for each of the language's own names.
    if (translator->load(language, catalogueName, QStringLiteral("_"), catalogueFolder)) {
      return translator;
    }
  }
  return nullptr;
}

QString installTranslations(QCoreApplication& application) {
  const QLocale system = QLocale::system();
  if (system.language() == QLocale::C) {
    return {};
  }
  std::unique_ptr<QTranslator> translator = translatorFor(system.uiLanguages());
  if (!translator) {
    return {};
  }
  QString language = translator->language();
  translator->setParent(&application);
  QCoreApplication::installTranslator(translator.release());
  return language;
}

}  // namespace sayloom
