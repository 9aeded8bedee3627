// The player above a saved note's transcript, as a listener meets it: found by its Korean labels,
// it plays the note on the test sound server, a click on an entry's time plays from there and
// highlights that entry, Space pauses, → moves 5 s; the note being recorded offers no player. Also
// the screenshot of the studio with the player and the waveform.
#include <QSlider>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include "app/playback/note_player.h"
#include "app/playback/playback_note.h"
#include "core/local_note_store.h"
#include "support/studio_fixture.h"
#include "ui/playback/player_bar.h"
#include "ui/studio/transcript_pane.h"

namespace sayloom::test {
namespace {

TranscriptEntry entry(std::int64_t sequence, std::int64_t startMs, const std::string& text) {
  TranscriptEntry made;
  made.id = "e" + std::to_string(sequence);
  made.sequence = sequence;
  made.startTimeMs = startMs;
  made.endTimeMs = startMs + 4'000;
  made.text = text;
  return made;
}

// Clicks the link whose text is `text` in the transcript, where a user sees it.
void clickLink(QTextBrowser* view, const QString& text) {
  const QTextCursor found = view->document()->find(text);
  ASSERT_FALSE(found.isNull()) << text.toStdString();
  QTextCursor inside(found);
  inside.setPosition(found.selectionStart() + 1);
  view->setTextCursor(inside);
  view->ensureCursorVisible();
  const QPoint point = view->cursorRect(inside).center();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point);
}

class PlayerBarTest : public StudioTest {
protected:
  // A saved 20-second note (three chunks, a rising tone) with four entries, selected.
  NativeNote selectToneNote() {
    // Louder and softer like speech, so that the waveform has a shape to look at.
    std::vector<std::int16_t> tone = chirp(20.0);
    for (std::size_t i = 0; i < tone.size(); ++i) {
      const double t = static_cast<double>(i) / 16'000;
      const double envelope = 0.15 + 0.85 * std::abs(std::sin(t * 1.7) * std::sin(t * 0.37 + 0.5));
      tone[i] = static_cast<std::int16_t>(tone[i] * envelope);
    }
    const std::string id = writeNoteAudio(root(), tone);
    NativeNote note;
    note.id = id;
    note.title = "재생 시험 노트";
    note.completed = true;
    note.durationSeconds = 20;
    note.segments = {entry(0, 0, "첫 문장입니다."), entry(1, 4'200, "두 번째 문장은 조금 길게 말합니다."),
                     entry(2, 9'100, "세 번째 문장에서 다음 조각으로 넘어갑니다."),
                     entry(3, 15'600, "마지막 문장입니다.")};
    LocalNoteStore(root()).save(note);
    QCoro::waitFor(m_model->reloadNotes());
    m_model->library().setSelectedNoteID(QString::fromStdString(id));
    return note;
  }
};

TEST_F(PlayerBarTest, PlaysSeeksByAnEntrysTimeAndHighlightsTheEntryBeingHeard) {
  if (std::getenv("PULSE_SERVER") == nullptr) {
    GTEST_SKIP() << "needs the sound server of scripts/test-services.sh";
  }
  ui::StudioWindow& window = makeStudio();
  window.resize(1100, 720);
  selectToneNote();
  NotePlayer& player = m_model->player();

  auto* play = findByText<QAbstractButton>(studio(), ui::PlayerBar::playText());
  auto* position = findByText<QSlider>(studio(), ui::PlayerBar::positionName());
  auto* speed = findByText<QComboBox>(studio(), ui::PlayerBar::speedName());
  auto* time = findByText<QLabel>(studio(), ui::PlayerBar::timeName());
  ASSERT_NE(play, nullptr);
  ASSERT_NE(position, nullptr);
  ASSERT_NE(speed, nullptr);
  ASSERT_NE(time, nullptr);
  ASSERT_TRUE(eventually([&] { return play->isEnabled(); }, 10'000));
  EXPECT_EQ(time->text(), QStringLiteral("00:00:00 / 00:00:20"));
  EXPECT_EQ(position->maximum(), 20'000);
  EXPECT_EQ(optionsOf(speed), (QStringList{"0.75×", "1×", "1.25×", "1.5×", "1.75×", "2×"}));

  QTest::mouseClick(play, Qt::LeftButton);
  ASSERT_TRUE(player.playing());
  EXPECT_EQ(play->accessibleName(), ui::PlayerBar::pauseText());
  auto* pane = studio()->findChild<ui::TranscriptPane*>();
  ASSERT_NE(pane, nullptr);
  EXPECT_TRUE(eventually([&] { return pane->highlightedEntry() == 0; }, 5'000));

  // The third entry's time: playing goes on from 9.1 s and that entry is the one highlighted.
  clickLink(pane->entriesView(), QStringLiteral("00:00:09"));
  EXPECT_TRUE(player.playing());
  EXPECT_GE(player.positionMs(), 9'100);
  EXPECT_LT(player.positionMs(), 10'500);
  EXPECT_TRUE(eventually([&] { return pane->highlightedEntry() == 2; }, 5'000));
  const QList<QTextEdit::ExtraSelection> shown = pane->entriesView()->extraSelections();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown.front().cursor.block().blockNumber(), 2);
  EXPECT_EQ(shown.front().format.background().color(), ui::TranscriptPane::highlightColour);
  EXPECT_TRUE(eventually([&] { return position->value() > 9'100; }, 5'000));

  QTest::qWait(300);
  EXPECT_TRUE(window.grab().save(artifactPath(QStringLiteral("studio-player.png"))));

  // Keys within the transcript card: Space pauses, → moves the play head 5 s on.
  pane->entriesView()->setFocus();
  QTest::keyClick(pane->entriesView(), Qt::Key_Space);
  EXPECT_FALSE(player.playing());
  const qint64 paused = player.positionMs();
  QTest::keyClick(pane->entriesView(), Qt::Key_Right);
  EXPECT_EQ(player.positionMs(), paused + 5'000);
  QTest::keyClick(pane->entriesView(), Qt::Key_Right);
  EXPECT_EQ(player.positionMs(), std::min<qint64>(paused + 10'000, 20'000));
  EXPECT_EQ(pane->highlightedEntry(), 3);  // from 15.6 s
  EXPECT_EQ(play->accessibleName(), ui::PlayerBar::playText());

  // A click on the waveform moves the play head to that place.
  QTest::mouseClick(position, Qt::LeftButton, {}, QPoint(position->width() / 4, position->height() / 2));
  EXPECT_NEAR(static_cast<double>(player.positionMs()), 5'000.0, 400.0);
}

TEST_F(PlayerBarTest, TheNoteBeingRecordedOffersNoPlayer) {
  makeStudio();
  installModel();
  recordAt(0.2F);
  ASSERT_TRUE(eventually(
      [&] { return m_model->library().selectedNoteID() == m_model->session().activeNoteID(); }, 5'000));
  auto* play = findByText<QAbstractButton>(studio(), ui::PlayerBar::playText());
  ASSERT_NE(play, nullptr);
  EXPECT_FALSE(play->isEnabled());
  EXPECT_FALSE(m_model->player().noteID());
  QCoro::waitFor(m_model->stopRecording());
}

}  // namespace
}  // namespace sayloom::test
