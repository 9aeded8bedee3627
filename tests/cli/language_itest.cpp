// The language of sayloom-cli follows the desktop's as Qt reads it (LANGUAGE, LC_ALL, LC_MESSAGES,
// LANG): English where the first language with a catalogue is English, Korean, the language the
// texts are written in, everywhere else, the C and POSIX locales included. The help, a usage error
// and an error of the core's own are each checked in both.
#include <gtest/gtest.h>

#include <QProcessEnvironment>
#include <QRegularExpression>

#include "support/program_run.h"
#include "support/temp_dir.h"

namespace sayloom::test {
namespace {

// Every run below starts this binary, whose folder comes from the SAYLOOM_BINARY_DIR build
// definition.
const QString cliProgram = QStringLiteral(SAYLOOM_BINARY_DIR "/sayloom-cli");

// Chooses which of the two Expected sets a case is compared against.
enum class Language { korean, english };

// An id in the usual UUID form that no note in the fresh data folder has, so `notes show` fails
// with the core's not-found error; both expected messages end with it.
const std::string missingNote = "11111111-1111-4111-8111-111111111111";

// The three outputs checked for each case; helpFirstLine is compared with standard output up to
// its first newline only.
struct Expected {
  std::string helpFirstLine;
  std::string usageError;  // standard error of an unknown command
  std::string coreError;   // standard error of `notes show` with the id of no note
};

const Expected korean{
    "사용법: sayloom-cli 명령 [인수] [옵션]",
    "sayloom-cli: 알 수 없는 명령입니다: bogus\n'sayloom-cli --help'로 사용법을 볼 수 있습니다.\n",
    "sayloom-cli: 노트를 찾지 못했습니다: " + missingNote + "\n"};
const Expected english{"Usage: sayloom-cli COMMAND [ARGUMENTS] [OPTIONS]",
                       "sayloom-cli: Unknown command: bogus\nRun 'sayloom-cli --help' for usage.\n",
                       "sayloom-cli: Note not found: " + missingNote + "\n"};

// True when any character of the text is Hangul, either a compatibility jamo (U+3130 to U+318F) or
// a precomposed syllable (U+AC00 to U+D7A3).
bool hasHangul(const std::string& text) {
  // Static, so the pattern is built once and reused by every call.
  static const QRegularExpression hangul(QStringLiteral("[\\x{3130}-\\x{318F}\\x{AC00}-\\x{D7A3}]"));
  return QString::fromStdString(text).contains(hangul);
}

TEST(CliLanguage, FollowsTheDesktopsLanguage) {
  // One empty data folder serves every case through SAYLOOM_DATA_DIR, so the program never reads
  // the user's own notes.
  TempDir dir;
  const struct {
    const char* name;
    std::vector<std::pair<const char*, const char*>> variables;
    Language language;
  } cases[] = {
      {"English", {{"LANG", "en_US.UTF-8"}}, Language::english},
      {"British English, by the language alone", {{"LANG", "en_GB.UTF-8"}}, Language::english},
      {"LC_ALL before LANG", {{"LANG", "ko_KR.UTF-8"}, {"LC_ALL", "en_US.UTF-8"}}, Language::english},
      {"LC_MESSAGES before LANG",
       {{"LANG", "ko_KR.UTF-8"}, {"LC_MESSAGES", "en_US.UTF-8"}},
       Language::english},
      {"English as LANGUAGE's fallback", {{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "de:en"}}, Language::english},
      {"Korean", {{"LANG", "ko_KR.UTF-8"}}, Language::korean},
      {"Korean before English in LANGUAGE",
       {{"LANG", "ko_KR.UTF-8"}, {"LANGUAGE", "ko:en"}},
       Language::korean},
      {"LC_ALL Korean over LANG English",
       {{"LANG", "en_US.UTF-8"}, {"LC_ALL", "ko_KR.UTF-8"}},
       Language::korean},
      {"a language without a catalogue", {{"LANG", "de_DE.UTF-8"}}, Language::korean},
      {"C", {{"LANG", "C"}}, Language::korean},
      {"C.UTF-8", {{"LANG", "C.UTF-8"}}, Language::korean},
      {"POSIX", {{"LANG", "POSIX"}}, Language::korean},
      {"C, whatever LANGUAGE says", {{"LANG", "C"}, {"LANGUAGE", "en"}}, Language::korean},
      {"nothing set", {}, Language::korean},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Start from the test's own environment and drop all four variables, so the locale of the
    // machine running the tests cannot decide a case; "nothing set" then really has none of them.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES"}) {
      environment.remove(QString::fromLatin1(variable));
    }
    // Only the case's own variables are set, so the order of the variables named in a case does
    // not matter, only which ones it sets.
    for (const auto& [variable, value] : c.variables) {
      environment.insert(QString::fromLatin1(variable), QString::fromLatin1(value));
    }
    environment.insert(QStringLiteral("SAYLOOM_DATA_DIR"), QString::fromStdString(dir.path().string()));
    // One expectation covers all three runs of the case.
    const Expected& expected = c.language == Language::english ? english : korean;

    const ProgramRun help = runProgram(cliProgram, {QStringLiteral("--help")}, 60'000, environment);
    EXPECT_EQ(help.status, 0);
    // If the help has no newline, find gives npos and substr keeps the whole output, which still
    // has to equal the first line.
    EXPECT_EQ(help.out.substr(0, help.out.find('\n')), expected.helpFirstLine);
    // Korean help is expected to hold Hangul, so only English help is searched for untranslated
    // Korean text.
    if (c.language == Language::english) {
      EXPECT_FALSE(hasHangul(help.out)) << help.out;
    }

    const ProgramRun usage = runProgram(cliProgram, {QStringLiteral("bogus")}, 60'000, environment);
    // A usage error exits with 2, while the core's own error below exits with 1, so the two kinds
    // of failure stay apart.
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.err, expected.usageError);

    const ProgramRun failed = runProgram(
        cliProgram, {QStringLiteral("notes"), QStringLiteral("show"), QString::fromStdString(missingNote)},
        60'000, environment);
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err, expected.coreError);
  }
}

// Every command's own help is English too: no text of the command table is left untranslated.
TEST(CliLanguage, EveryCommandsHelpIsEnglish) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // With LANG as the only locale variable left, LANGUAGE, LC_ALL or LC_MESSAGES from the running
  // machine cannot switch the help back to Korean.
  for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) {
    environment.remove(QString::fromLatin1(variable));
  }
  environment.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
  // Each command path is run with --help, including the bare `notes` group.
  const QStringList commands[] = {
      {"notes", "list"},
      {"notes", "show"},
      {"notes"},
      {"export", "transcript"},
      {"export", "audio"},
      {"export", "srt"},
      {"export", "vtt"},
      {"recover"},
      {"transcribe"},
      {"record"},
      {"play"},
      {"model", "download"},
      {"model", "check"},
      {"presets", "export"},
      {"presets", "import"},
  };
  for (const QStringList& command : commands) {
    SCOPED_TRACE(command.join(QLatin1Char(' ')).toStdString());
    const ProgramRun help =
        runProgram(cliProgram, QStringList(command) << QStringLiteral("--help"), 60'000, environment);
    EXPECT_EQ(help.status, 0);
    // The whole help is searched, not only its first line as in the test above.
    EXPECT_FALSE(hasHangul(help.out)) << help.out;
  }
}

}  // namespace
}  // namespace sayloom::test
