// The Debian package of this build tree (made by the package_build test with cpack, as
// `make package` makes it), taken apart into a fresh root and checked as a user and Debian's
// tools meet it: the programs run from the unpacked tree and find the packaged engines, Depends
// covers every shared library the programs load, and lintian finds no error.
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/engine_fixture.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace sayloom::test {
namespace {

namespace fs = std::filesystem;

QString text(const fs::path& path) { return QString::fromStdString(path.string()); }

std::vector<std::string> linesOf(const std::string& output) {
  std::vector<std::string> lines;
  std::istringstream stream(output);
  for (std::string line; std::getline(stream, line);) {
    lines.push_back(line);
  }
  return lines;
}

bool isElf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  char magic[4] = {};
  return in.read(magic, 4) && std::string_view(magic, 4) == "\177ELF";
}

std::string trimmed(const std::string& value) {
  const auto first = value.find_first_not_of(" \t");
  const auto last = value.find_last_not_of(" \t");
  return first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
}

const fs::path packageFile{SAYLOOM_PACKAGE_FILE};

// One control field of the package, without its trailing newline.
std::string controlField(const char* field) {
  const ProgramRun run = runProgram(QStringLiteral("dpkg-deb"), {"--field", text(packageFile), field});
  EXPECT_EQ(run.status, 0) << run.err;
  return trimmed(linesOf(run.out).empty() ? std::string() : linesOf(run.out).front());
}

class PackageTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(fs::is_regular_file(packageFile)) << packageFile << " (made by the package_build test)";
    const ProgramRun unpack =
        runProgram(QStringLiteral("dpkg"), {"--extract", text(packageFile), text(root())});
    ASSERT_EQ(unpack.status, 0) << unpack.err;
    fs::create_directories(m_dir / "data" / "Models");
  }

  fs::path root() const { return m_dir / "root"; }

  TempDir m_dir;
  ScopedEnv m_data{"SAYLOOM_DATA_DIR", (m_dir / "data").c_str()};
  ScopedEnv m_config{"XDG_CONFIG_HOME", (m_dir / "config").c_str()};
  // The unpacked programs find their own engines; nothing may point them elsewhere.
  ScopedEnv m_noCli{"SAYLOOM_WHISPER_CLI", nullptr};
  ScopedEnv m_noResident{"SAYLOOM_RESIDENT_ENGINE", nullptr};
  ScopedEnv m_noChoice{"SAYLOOM_ENGINE", nullptr};
  ScopedEnv m_size{"SAYLOOM_MODEL_SIZE", std::to_string(testModelSize).c_str()};
  ScopedEnv m_sha{"SAYLOOM_MODEL_SHA256", testModelSha256};
};

TEST_F(PackageTest, HoldsTheProgramsAndBothEnginesOwnedByRootWithTheirModes) {
  struct Entry {
    const char* path;
    const char* mode;
  };
  const Entry entries[] = {
      {"./usr/bin/sayloom", "-rwxr-xr-x"},
      {"./usr/bin/sayloom-cli", "-rwxr-xr-x"},
      {"./usr/libexec/sayloom/whisper-cli", "-rwxr-xr-x"},
      {"./usr/libexec/sayloom/sayloom-engine", "-rwxr-xr-x"},
      {"./usr/share/applications/kr.tovik.Sayloom.desktop", "-rw-r--r--"},
      {"./usr/share/metainfo/kr.tovik.Sayloom.metainfo.xml", "-rw-r--r--"},
      {"./usr/share/icons/hicolor/scalable/apps/kr.tovik.Sayloom.svg", "-rw-r--r--"},
      {"./usr/share/icons/hicolor/48x48/apps/kr.tovik.Sayloom.png", "-rw-r--r--"},
  };
  // dpkg-deb --contents: "MODE OWNER/GROUP SIZE DATE TIME PATH" per entry.
  const ProgramRun contents = runProgram(QStringLiteral("dpkg-deb"), {"--contents", text(packageFile)});
  ASSERT_EQ(contents.status, 0) << contents.err;
  const std::vector<std::string> lines = linesOf(contents.out);
  for (const Entry& entry : entries) {
    SCOPED_TRACE(entry.path);
    const std::string suffix = std::string(" ") + entry.path;
    std::string found;
    for (const std::string& line : lines) {
      if (line.ends_with(suffix)) {
        found = line;
      }
    }
    ASSERT_FALSE(found.empty()) << contents.out;
    std::istringstream fields(found);
    std::string mode;
    std::string owner;
    fields >> mode >> owner;
    EXPECT_EQ(mode, entry.mode);
    EXPECT_EQ(owner, "root/root");
  }
  EXPECT_EQ(controlField("Package"), "sayloom");
  EXPECT_EQ(packageFile.filename().string(),
            "sayloom_" + controlField("Version") + "_" + controlField("Architecture") + ".deb");
}

// What the dynamic linker will look for: every DT_NEEDED of every ELF file in the package must come
// from a package Depends names (so a missing dpkg-shlibdeps run, or a program it did not scan,
// fails here instead of on a user's machine).
TEST_F(PackageTest, DependsNamesThePackageOfEverySharedLibraryTheProgramsNeed) {
  std::set<std::string> depends;
  std::istringstream alternatives(controlField("Depends"));
  for (std::string item; std::getline(alternatives, item, ',');) {
    std::istringstream choices(item);
    for (std::string choice; std::getline(choices, choice, '|');) {
      choice = trimmed(choice);
      depends.insert(choice.substr(0, choice.find_first_of(" (:")));
    }
  }

  std::set<std::string> needed;
  for (const auto& entry : fs::recursive_directory_iterator(root())) {
    if (!entry.is_regular_file() || !isElf(entry.path())) {
      continue;
    }
    const ProgramRun dynamic = runProgram(QStringLiteral("readelf"), {"--dynamic", text(entry.path())});
    ASSERT_EQ(dynamic.status, 0) << dynamic.err;
    for (const std::string& line : linesOf(dynamic.out)) {
      const auto from = line.find('[');
      if (line.find("(NEEDED)") != std::string::npos && from != std::string::npos) {
        needed.insert(line.substr(from + 1, line.find(']', from) - from - 1));
      }
    }
  }
  ASSERT_FALSE(needed.empty());

  // dpkg --search "*/NAME"...: "PACKAGE[:ARCH][, PACKAGE...]: PATH" for each installed file so named.
  QStringList patterns;
  for (const std::string& library : needed) {
    patterns << QString::fromStdString("*/" + library);
  }
  const ProgramRun owners = runProgram(QStringLiteral("dpkg"), QStringList{"--search"} + patterns);
  EXPECT_EQ(owners.status, 0) << "a library no installed package has: " << owners.err;
  std::map<std::string, std::set<std::string>> packagesOf;
  for (const std::string& line : linesOf(owners.out)) {
    const auto colon = line.find(": ");
    if (line.rfind("diversion ", 0) == 0 || colon == std::string::npos) {
      continue;
    }
    const std::string library = fs::path(line.substr(colon + 2)).filename().string();
    std::istringstream packages(line.substr(0, colon));
    for (std::string package; std::getline(packages, package, ',');) {
      package = trimmed(package);
      packagesOf[library].insert(package.substr(0, package.find(':')));
    }
  }
  for (const std::string& library : needed) {
    const std::set<std::string>& from = packagesOf[library];
    const bool covered = std::any_of(from.begin(), from.end(),
                                     [&](const std::string& package) { return depends.count(package) > 0; });
    std::string named;
    for (const std::string& package : from) {
      named += package + " ";
    }
    EXPECT_TRUE(covered) << library << " comes from " << named << "; Depends: " << controlField("Depends");
  }
}

// The packaged self-test with the tiny test model: the engine loads it and hears nothing, so every
// step runs and only the word check fails, which it reaches only when the engine was found beside
// the unpacked program. Each engine once, the other one out of the way.
TEST_F(PackageTest, TheUnpackedSelfTestRunsEachPackagedEngine) {
  struct Case {
    const char* name;
    const char* engineChoice;  // SAYLOOM_ENGINE
    const char* removed;       // the other engine, taken out of the unpacked tree
  };
  const Case cases[] = {
      {"resident engine", nullptr, "usr/libexec/sayloom/whisper-cli"},
      {"whisper-cli", "cli", "usr/libexec/sayloom/sayloom-engine"},
  };
  fs::copy_file(fixture("whisper-test-model.bin"), m_dir / "data" / "Models" / "ggml-base.bin");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir fresh;
    const ProgramRun unpack =
        runProgram(QStringLiteral("dpkg"), {"--extract", text(packageFile), text(fresh.path())});
    ASSERT_EQ(unpack.status, 0) << unpack.err;
    ASSERT_TRUE(fs::remove(fresh / c.removed));
    ScopedEnv choice("SAYLOOM_ENGINE", c.engineChoice);
    const ProgramRun run = runProgram(text(fresh / "usr/bin/sayloom"),
                                      {"--self-test", "--fixture", text(fixture("zeb.wav")), "--cpu"});
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_EQ(run.err, "Native diagnostics failed: Whisper fixture transcription mismatch\n");
  }
}

TEST_F(PackageTest, TheUnpackedCommandLineToolAnswersHelpAndThePackagesVersion) {
  struct Case {
    const char* argument;
    std::string expectedStart;
  };
  const Case cases[] = {
      {"--help", ""},
      {"--version", "sayloom-cli " + controlField("Version") + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    const ProgramRun run = runProgram(text(root() / "usr/bin/sayloom-cli"), {c.argument});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.rfind(c.expectedStart, 0), 0U) << run.out;
    EXPECT_NE(run.out.find("sayloom-cli"), std::string::npos) << run.out;
  }
}

// Debian's own checker: copyright file, compressed changelog and manual pages, stripped programs
// without RPATH, control fields. Its errors fail the test; the whole report shows on failure.
TEST_F(PackageTest, LintianFindsNoError) {
  const ProgramRun lintian =
      runProgram(QStringLiteral("lintian"),
                 {"--fail-on", "error", "--display-info", "--tag-display-limit", "0", text(packageFile)});
  EXPECT_EQ(lintian.status, 0) << lintian.out << lintian.err;
  for (const std::string& line : linesOf(lintian.out)) {
    EXPECT_NE(line.rfind("E: ", 0), 0U) << line;
  }
}

}  // namespace
}  // namespace sayloom::test
