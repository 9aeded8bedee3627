// Interim captions in real recordings on the test PulseAudio's sine source, with the resident
// engine's stand-in answering one word per loud 100 ms frame: "i0 i1 ..." for a look at the open
// chunk, "w0 w1 ..." for a chunk's final recognition. The captions show the interim words first and
// the final text then takes their place in one step; no interim word is ever stored or exported;
// an engine killed in the middle of a look loses nothing final.
#include <QDirIterator>

#include "app/app_model_fixture.h"
#include "app/export/note_exporter.h"
#include "app/recognition/interim_captions.h"
#include "app/recording_overlays.h"
#include "core/export_formats.h"

namespace sayloom::test {
namespace {

class InterimRecordingTest : public AppModelTest {
protected:
  InterimRecordingTest() { installModel(); }

  AppModel& makeInterimModel() {
    auto overlays = std::make_unique<RecordingOverlays>();
    m_captions = overlays.get();
    m_overlays = std::move(overlays);
    return makeModel();
  }

  // Records until `seconds` have been captured, stops, and waits for the last chunk's entries.
  std::string recordFor(AppModel& model, double seconds) {
    QCoro::waitFor(model.startRecording());
    EXPECT_TRUE(model.session().recording()) << model.appStatus().warning().value_or(QString()).toStdString();
    const std::string id = model.session().activeNoteID().value_or(QString()).toStdString();
    EXPECT_TRUE(eventually([&] { return model.session().elapsed() >= seconds; }, 120'000));
    QCoro::waitFor(model.stopRecording());
    EXPECT_TRUE(eventually([&] { return !model.recognition().recognizing(); }));
    return id;
  }

  // Every file below the data folder that holds `word`.
  std::vector<std::string> filesHolding(const std::string& word) const {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root())) {
      if (entry.is_regular_file() && readFile(entry.path()).find(word) != std::string::npos) {
        found.push_back(entry.path().filename().string());
      }
    }
    return found;
  }

  ScopedEnv m_noCli{"SAYLOOM_WHISPER_CLI", nullptr};
  ScopedEnv m_resident{"SAYLOOM_RESIDENT_ENGINE",
                       (std::string(SAYLOOM_TEST_FAKES_DIR) + "/fake-sayloom-engine").c_str()};
  ScopedEnv m_words{"FAKE_ENGINE_WORDS", "1"};
  ScopedEnv m_counter{"FAKE_ENGINE_COUNTER", (m_dir / "engine.count").c_str()};
  RecordingOverlays* m_captions = nullptr;
};

TEST_F(InterimRecordingTest, InterimWordsComeFirstAndTheFinalTextTakesTheirPlaceWithoutBeingStored) {
  AppModel& model = makeInterimModel();
  const std::string id = recordFor(model, 12.0);
  const NativeNote* note = model.library().find(QString::fromStdString(id));
  ASSERT_NE(note, nullptr);
  ASSERT_FALSE(note->segments.empty());
  EXPECT_EQ(note->segments.front().text.rfind("w0 w1", 0), 0U) << note->segments.front().text;

  // The captions: interim words while chunk 0 was open, then its final text straight after them.
  const std::vector<OverlayCaption>& shown = m_captions->shown;
  const auto final = std::find_if(shown.begin(), shown.end(), [](const OverlayCaption& c) {
    return c.original.startsWith(QStringLiteral("w0"));
  });
  ASSERT_NE(final, shown.end()) << "the final text was never shown";
  const auto firstInterim = std::find_if(shown.begin(), final, [](const OverlayCaption& c) {
    return c.interim.startsWith(QStringLiteral("i0")) || c.tentative.startsWith(QStringLiteral("i0"));
  });
  ASSERT_NE(firstInterim, final) << "no interim caption came before the final text";
  EXPECT_TRUE(final->interim.isEmpty() || final->interim.startsWith(QStringLiteral("i0")));
  for (auto caption = firstInterim; caption != final; ++caption) {
    EXPECT_TRUE(caption->showsInterim())
        << "a caption between the interim words and the final text had neither";
  }

  // Nothing interim in the note, its transcripts or an export.
  EXPECT_EQ(filesHolding("i0"), std::vector<std::string>{});
  m_dialog->answers.push_back(QString::fromStdString((m_dir / "export.txt").string()));
  QCoro::waitFor(model.exportNote(ExportFormat::transcript));
  EXPECT_EQ(readFile(m_dir / "export.txt").find("i0"), std::string::npos);
  EXPECT_NE(readFile(m_dir / "export.txt").find("w0"), std::string::npos);
}

TEST_F(InterimRecordingTest, AnEngineKilledInTheMiddleOfALookLosesNothingFinal) {
  ScopedEnv interimScript("FAKE_ENGINE_INTERIM_SCRIPT", "ok,kill,ok,kill");
  AppModel& model = makeInterimModel();
  const std::string id = recordFor(model, 17.0);
  const NativeNote* note = model.library().find(QString::fromStdString(id));
  ASSERT_NE(note, nullptr);
  // Three chunks, each recognised once, in order.
  std::vector<std::string> ids;
  for (const TranscriptEntry& entry : note->segments) {
    ids.push_back(entry.id);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"0-0", "1-0", "2-0"}));
  EXPECT_FALSE(model.appStatus().warning()) << model.appStatus().warning().value_or(QString()).toStdString();
}

}  // namespace
}  // namespace sayloom::test
