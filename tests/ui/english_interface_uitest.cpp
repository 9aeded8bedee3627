// The interface in English, as a person whose desktop speaks English meets it: the studio in both
// sections with the cloud card signed in, the settings window's sections, the tray menu while
// recording and a warning, each saved as a screenshot in the build tree's artefacts folder for a
// person to look at. No text of any of them (labels, buttons, menus, options, list rows, titles,
// tips, accessible names), hidden ones included, is left in Korean except the user's data, and at
// the studio's minimum size the longer English texts are neither clipped nor overlapping.
#include <QGroupBox>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTranslator>

#include "app/language/translations.h"
#include "support/layout_checks.h"
#include "support/studio_fixture.h"
#include "ui/settings/settings_window.h"
#include "ui/studio/detail_column.h"
#include "ui/studio/preview_stage.h"
#include "ui/studio/sidebar.h"
#include "ui/tray/tray_menu.h"

namespace sayloom::test {
namespace {

// What the user wrote or said, which keeps its language: the notes' titles and transcript, the
// built-in presets' names (stored in the preset file), languages named in their own language, and
// the preview's sample caption, a Korean sentence with its translation.
const QStringList userData = {
    QStringLiteral("주간 제품 회의"),
    QStringLiteral("회의를 시작하겠습니다"),
    QStringLiteral("중단된 녹음"),
    QStringLiteral("위젯"),
    QStringLiteral("반투명"),
    QStringLiteral("자막"),
    QStringLiteral("집중"),
    QStringLiteral("한국어"),
    QStringLiteral("좋은 아이디어는 대화에서 시작됩니다."),
};

void addActions(QStringList& texts, const QList<QAction*>& actions) {
  for (const QAction* action : actions) {
    texts << action->text() << action->iconText() << action->toolTip();
    if (action->menu() != nullptr) {
      texts << action->menu()->title();
      addActions(texts, action->menu()->actions());
    }
  }
}

// Every text a person can read or hear in `root` and the widgets under it, shown or not.
QStringList textsOf(QWidget* root) {
  QStringList texts;
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  widgets.prepend(root);
  for (QWidget* widget : widgets) {
    texts << widget->windowTitle() << widget->toolTip() << widget->accessibleName()
          << widget->accessibleDescription();
    addActions(texts, widget->actions());
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      texts << label->text();
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      texts << button->text();
    } else if (auto* box = qobject_cast<QGroupBox*>(widget)) {
      texts << box->title();
    } else if (auto* field = qobject_cast<QLineEdit*>(widget)) {
      texts << field->placeholderText() << field->text();
    } else if (auto* choice = qobject_cast<QComboBox*>(widget)) {
      texts << optionsOf(choice);
    } else if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
      for (int i = 0; i < tabs->count(); ++i) {
        texts << tabs->tabText(i);
      }
    } else if (auto* menu = qobject_cast<QMenu*>(widget)) {
      texts << menu->title();
    } else if (auto* message = qobject_cast<QMessageBox*>(widget)) {
      texts << message->text();
    }
    if (auto* list = qobject_cast<QListView*>(widget); list != nullptr && list->model() != nullptr) {
      for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QModelIndex index = list->model()->index(row, 0);
        texts << index.data(Qt::DisplayRole).toString() << index.data(Qt::AccessibleTextRole).toString();
      }
    }
  }
  return texts;
}

// The texts that still hold Korean once the user's data is taken out of them, each once.
QStringList korean(const QStringList& texts) {
  static const QRegularExpression hangul(
      QStringLiteral("[\\x{1100}-\\x{11FF}\\x{3130}-\\x{318F}\\x{AC00}-\\x{D7A3}]"));
  QStringList left;
  for (const QString& text : texts) {
    QString rest = text;
    for (const QString& data : userData) {
      rest.remove(data);
    }
    if (rest.contains(hangul) && !left.contains(text)) {
      left << text;
    }
  }
  return left;
}

TranscriptEntry entry(std::int64_t sequence, std::int64_t startMs, const std::string& text) {
  TranscriptEntry made;
  made.id = "e" + std::to_string(sequence);
  made.sequence = sequence;
  made.startTimeMs = startMs;
  made.endTimeMs = startMs + 4'000;
  made.text = text;
  return made;
}

class EnglishInterface : public StudioTest {
protected:
  // The catalogue the programs load on an English desktop, installed before any window is made.
  EnglishInterface() : m_english(translatorFor({QStringLiteral("en-US")})) {
    if (m_english) {
      QCoreApplication::installTranslator(m_english.get());
    }
  }
  ~EnglishInterface() override {
    m_tray.reset();
    m_studio.reset();
    m_actions.reset();
    QCoreApplication::removeTranslator(m_english.get());
  }

  void holdNotes() {
    NativeNote note = storedNote({256'000}, "주간 제품 회의 · Weekly sync");
    note.completed = true;
    note.durationSeconds = 8;
    note.segments = {entry(0, 0, "회의를 시작하겠습니다"),
                     entry(1, 4'000, "Let's review the launch checklist.")};
    LocalNoteStore(root()).save(note);
    NativeNote interrupted = storedNote({256'000}, "중단된 녹음");
    interrupted.durationSeconds = 8;
    LocalNoteStore(root()).save(interrupted);
    QCoro::waitFor(m_model->reloadNotes());
    m_model->library().setSelectedNoteID(QString::fromStdString(note.id));
    m_model->newPreset(false);
  }

  static void settle() {
    QApplication::processEvents();
    QTest::qWait(100);
  }

  std::unique_ptr<QTranslator> m_english;
  std::unique_ptr<ui::TrayMenu> m_tray;
};

TEST_F(EnglishInterface, EveryWindowSpeaksEnglishAroundTheUsersData) {
  ASSERT_TRUE(m_english) << "no English catalogue among the resources";
  ui::StudioWindow& window = makeStudio();
  holdNotes();
  m_cloud->signInAs({"uid-1", "mina@example.com", "Mina"}, {{"ws-1", "Design team", "team", "member"}});
  QStringList texts;

  struct Shot {
    const char* file;
    ui::Section section;
    QSize size;
  };
  const Shot shots[] = {
      {"english-studio-section-studio.png", ui::Section::studio, {1320, 860}},
      {"english-studio-section-notes.png", ui::Section::notes, {1320, 860}},
      {"english-studio-minimum-studio.png", ui::Section::studio, {1060, 690}},
      {"english-studio-minimum-notes.png", ui::Section::notes, {1060, 690}},
  };
  for (const Shot& shot : shots) {
    SCOPED_TRACE(shot.file);
    window.sidebar()->setSection(shot.section);
    window.resize(shot.size);
    settle();
    EXPECT_TRUE(window.grab().save(artifactPath(QString::fromUtf8(shot.file))));
    texts << textsOf(&window);
    if (window.size() == QSize(1060, 690)) {
      EXPECT_EQ(clippedTexts(&window), QStringList());
      EXPECT_EQ(overlaps(&window), QStringList());
    }
  }
  EXPECT_EQ(m_model->appStatus().status().toStdString(), "Ready to record");

  // The lower half of the studio section: the preview stage beside the preset inspector.
  window.sidebar()->setSection(ui::Section::studio);
  window.resize(1320, 860);
  settle();
  QWidget* preview = window.detail()->preview();
  QWidget* viewport = preview->parentWidget();
  while (viewport != nullptr && qobject_cast<QScrollArea*>(viewport) == nullptr) {
    viewport = viewport->parentWidget();
  }
  ASSERT_NE(viewport, nullptr);
  static_cast<QScrollArea*>(viewport)->ensureWidgetVisible(preview, 0, 0);
  settle();
  EXPECT_TRUE(window.grab().save(artifactPath(QStringLiteral("english-studio-preview.png"))));

  ui::SettingsWindow settings(*m_model);
  settings.show();
  const char* files[] = {"english-settings-recognition.png", "english-settings-overlay.png",
                         "english-settings-account.png"};
  for (int i = 0; i < settings.sections()->count(); ++i) {
    settings.sections()->setCurrentIndex(i);
    settle();
    EXPECT_TRUE(settings.grab().save(artifactPath(QString::fromUtf8(files[i]))));
    EXPECT_EQ(clippedTexts(settings.sections()->widget(i)), QStringList()) << files[i];
  }
  texts << textsOf(&settings);

  // The tray menu while a recording runs: its header shows the time recorded.
  m_tray = std::make_unique<ui::TrayMenu>(*m_model, *m_actions, [] {});
  QCoro::waitFor(m_model->startRecording());
  m_source.push(std::vector<float>(2 * 16'000, 0.2F));
  ASSERT_TRUE(eventually([&] { return m_model->session().elapsed() >= 2; }));
  m_tray->menu()->adjustSize();
  EXPECT_TRUE(m_tray->menu()->grab().save(artifactPath(QStringLiteral("english-tray-menu.png"))));
  texts << textsOf(m_tray->menu()) << m_tray->icon()->toolTip();
  EXPECT_TRUE(textsOf(m_tray->menu()).contains(QStringLiteral("Stop recording")));
  QCoro::waitFor(m_model->stopRecording());

  // A warning: recovering a transcript without the speech model.
  QCoro::waitFor(m_model->recoverSelected());
  ASSERT_TRUE(eventually([&] { return window.warningBox() != nullptr && window.warningBox()->isVisible(); }));
  settle();
  QMessageBox* box = window.warningBox();
  EXPECT_EQ(box->text().toStdString(), "Download the Whisper model first.");
  EXPECT_TRUE(box->grab().save(artifactPath(QStringLiteral("english-warning.png"))));
  texts << textsOf(box);

  // Listed one a line, so a failure shows each text left in Korean.
  EXPECT_EQ(korean(texts).join(QLatin1Char('\n')).toStdString(), "");
}

}  // namespace
}  // namespace sayloom::test
