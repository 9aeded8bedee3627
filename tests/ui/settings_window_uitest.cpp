// The settings window: its size, its three sections, and what each control shows and runs.
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include "app/settings/user_settings.h"
#include "app/speech_model/model_installer.h"
#include "platform/accessibility_settings.h"
#include "support/canvas.h"
#include "support/studio_fixture.h"
#include "ui/settings/graphics_device_box.h"
#include "ui/settings/settings_window.h"

namespace sayloom::test {
namespace {

// Each test calls makeSettings() first, because control() and the destructor both use m_settings.
class SettingsWindowTest : public StudioTest {
protected:
  ui::SettingsWindow& makeSettings() {
    makeStudio();
    // The window is built from the model that makeStudio() creates.
    m_settings = std::make_unique<ui::SettingsWindow>(*m_model);
    m_settings->show();
    return *m_settings;
  }
  // The window is built from *m_model, so it is destroyed first, before the base fixture's members
  // go.
  ~SettingsWindowTest() override { m_settings.reset(); }

  // Shows the section holding `text` and returns the control.
  template <typename T = QAbstractButton>
  T* control(const QString& text) {
    // The tabs are searched in order, and the first one holding a match becomes current, which is
    // what makes a found control visible for the isVisible() checks.
    QTabWidget* sections = m_settings->sections();
    for (int i = 0; i < sections->count(); ++i) {
      if (T* found = findByText<T>(sections->widget(i), text)) {
        sections->setCurrentIndex(i);
        return found;
      }
    }
    ADD_FAILURE() << "no control " << text.toStdString();
    return nullptr;
  }

  std::unique_ptr<ui::SettingsWindow> m_settings;
};

TEST_F(SettingsWindowTest, HasAFixedSizeAndThreeSections) {
  ui::SettingsWindow& window = makeSettings();
  EXPECT_EQ(window.size(), QSize(520, 430));
  // Equal minimum and maximum sizes mean the window cannot be resized.
  EXPECT_EQ(window.minimumSize(), window.maximumSize());
  QStringList titles;
  for (int i = 0; i < window.sections()->count(); ++i) {
    titles << window.sections()->tabText(i);
  }
  EXPECT_EQ(titles,
            (QStringList{QStringLiteral("로컬 인식"), QStringLiteral("오버레이"), QStringLiteral("계정")}));
  // These texts must appear somewhere in the window, on any tab.
  for (const QString& text : {ui::GraphicsDeviceBox::cliChooses(), ui::SettingsWindow::editTip()}) {
    EXPECT_NE(findByText(&window, text), nullptr) << text.toStdString();
  }
}

TEST_F(SettingsWindowTest, ControlsRunTheirCommands) {
  makeSettings();
  struct Case {
    const char* name;
    std::function<void()> act;
    std::function<void()> check;
  };
  // All cases share one window and model and run in order, so each sees the state left by the ones
  // before it.
  const Case cases[] = {
      {"processor-only recognition is stored", [&] { control(QStringLiteral("CPU로만 인식"))->click(); },
       [&] {
         EXPECT_TRUE(m_model->settings().cpuOnly());
         EXPECT_TRUE(m_model->settings().store().cpuOnly());
       }},
      {"the model download starts", [&] { control(QStringLiteral("Whisper 모델 다운로드"))->click(); },
       [&] {
         EXPECT_TRUE(m_model->modelInstaller().downloadProgress().has_value());
         // The download is cancelled so that it does not keep running into the later cases.
         QCoro::waitFor(m_model->modelInstaller().cancel());
       }},
      {"the second shortcut is registered",
       [&] { choose(control<QComboBox>(QStringLiteral("단축키")), QStringLiteral("Super+Shift+O")); },
       [&] {
         // Index 1 is the second option, which is the shortcut whose key O is recorded next.
         EXPECT_EQ(m_model->settings().shortcut(), 1);
         EXPECT_EQ(m_overlays->shortcuts.back(), Qt::Key_O);
       }},
      {"a refused shortcut warns",
       [&] {
         // Refusal stays switched off for every later case in this table.
         m_overlays->acceptShortcuts = false;
         choose(control<QComboBox>(QStringLiteral("단축키")), QStringLiteral("Super+Shift+S"));
       },
       [&] {
         EXPECT_EQ(m_overlays->shortcuts.back(), Qt::Key_S);
         ASSERT_TRUE(m_model->appStatus().warning().has_value());
         EXPECT_EQ(*m_model->appStatus().warning(),
                   QStringLiteral("오버레이 단축키를 등록하지 못했습니다. 설정에서 다른 키를 선택하거나 메뉴 "
                                  "막대를 사용해 주세요."));
         // The warning is cleared so that it does not carry over into the cases that follow.
         m_model->appStatus().setWarning(std::nullopt);
       }},
      {"all captions hide and show", [&] { control(QStringLiteral("전체 표시·숨기기"))->click(); },
       [&] {
         EXPECT_TRUE(m_model->overlays().hidden());
         // A second click shows the captions again and puts the state back.
         control(QStringLiteral("전체 표시·숨기기"))->click();
         EXPECT_FALSE(m_model->overlays().hidden());
       }},
      {"windows off screen are brought back",
       [&] { control(QStringLiteral("화면 밖 오버레이 복구"))->click(); },
       [&] { EXPECT_EQ(m_overlays->recoveries, 1); }},
      {"reduce transparency is the user's own choice",
       [&] { control(QStringLiteral("자막 배경의 투명 효과 줄이기"))->click(); },
       [&] {
         // The accessibility settings are shared, so the second click below undoes the user's
         // choice for whatever runs next.
         platform::AccessibilitySettings& accessibility = platform::AccessibilitySettings::shared();
         EXPECT_TRUE(accessibility.userReduceTransparency());
         EXPECT_TRUE(accessibility.reduceTransparency());
         control(QStringLiteral("자막 배경의 투명 효과 줄이기"))->click();
         EXPECT_FALSE(accessibility.userReduceTransparency());
       }},
      {"linking through the browser and cancelling",
       [&] {
         control(QStringLiteral("브라우저에서 계정 연결"))->click();
         control(QStringLiteral("로그인 취소"))->click();
       },
       [&] {
         // The calls are recorded in order: the link click first, then the cancel.
         EXPECT_EQ(m_cloud->calls, (std::vector<std::string>{"signIn", "cancelSignIn"}));
       }},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE tags any failure with the case's name.
    SCOPED_TRACE(c.name);
    c.act();
    c.check();
  }
}

TEST_F(SettingsWindowTest, LabelsFollowTheModel) {
  ui::SettingsWindow& window = makeSettings();
  EXPECT_NE(findByText(&window, QStringLiteral("Whisper 모델 다운로드")), nullptr);
  installModel();
  // check() refreshes the installer's state after the install, which switches the button to its
  // download-again label.
  QCoro::waitFor(m_model->modelInstaller().check());
  EXPECT_NE(findByText(&window, QStringLiteral("Whisper 모델 다시 다운로드")), nullptr);

  auto* shortcut = control<QComboBox>(QStringLiteral("단축키"));
  EXPECT_EQ(optionsOf(shortcut),
            (QStringList{QStringLiteral("Super+Shift+S"), QStringLiteral("Super+Shift+O")}));
  m_model->settings().setShortcut(1);
  // The combo box follows a change made through the model, not only the user's choice in it.
  EXPECT_EQ(shortcut->currentText(), QStringLiteral("Super+Shift+O"));

  // Signed out, then signed in: the account section's controls.
  EXPECT_TRUE(control(QStringLiteral("브라우저에서 계정 연결"))->isVisible());
  // Signed out, the sign-out button is hidden even on its current tab.
  EXPECT_FALSE(control(QStringLiteral("로그아웃"))->isVisible());
  m_cloud->signInAs({"uid-1", "mina@example.com", "Mina"}, {{"ws", "개인", "personal", "owner"}});
  EXPECT_FALSE(control(QStringLiteral("브라우저에서 계정 연결"))->isVisible());
  EXPECT_NE(findByText(&window, QStringLiteral("Mina")), nullptr);
  EXPECT_NE(findByText(&window, QStringLiteral("mina@example.com")), nullptr);
  control(QStringLiteral("워크스페이스 새로고침"))->click();
  control(QStringLiteral("로그아웃"))->click();
  // Only the two clicks appear in the list, so signInAs adds nothing to calls.
  EXPECT_EQ(m_cloud->calls, (std::vector<std::string>{"reloadWorkspaces", "signOut"}));
}

// The graphics device box with the resident engine's stand-in, which lists a software device and
// two cards: the default and its sentence, the user's pick, and "CPU only".
TEST_F(SettingsWindowTest, TheGraphicsDeviceBoxListsTheDevicesAndStoresThePick) {
  // With the CLI variable cleared, the device list comes from the engine named in
  // SAYLOOM_RESIDENT_ENGINE, which reads FAKE_ENGINE_DEVICES.
  ScopedEnv noCli("SAYLOOM_WHISPER_CLI", nullptr);
  ScopedEnv engine("SAYLOOM_RESIDENT_ENGINE", SAYLOOM_TEST_FAKES_DIR "/fake-sayloom-engine");
  ScopedEnv devices("FAKE_ENGINE_DEVICES", R"({"vulkan": true, "devices": [
      {"index": 0, "name": "llvmpipe", "type": "cpu"}, {"index": 1, "name": "Radeon 780M", "type": "integrated"},
      {"index": 2, "name": "GeForce RTX 4060", "type": "discrete"}]})");
  ui::SettingsWindow& window = makeSettings();
  const QString defaultLine = ui::GraphicsDeviceBox::defaultDevice().arg(QStringLiteral("GeForce RTX 4060"));
  // The device list arrives asynchronously, so this waits up to twenty seconds for the line naming
  // the discrete card as the default.
  ASSERT_TRUE(QTest::qWaitFor([&] { return findByText<QLabel>(&window, defaultLine) != nullptr; }, 20'000));
  auto* picker = control<QComboBox>(ui::GraphicsDeviceBox::pickerLabel());
  // The automatic choice comes first, followed by the devices in index order, with the cpu-type
  // device marked as software and slow.
  EXPECT_EQ(optionsOf(picker), (QStringList{QStringLiteral("자동"), QStringLiteral("llvmpipe (소프트웨어, 느림)"),
                                            QStringLiteral("Radeon 780M"), QStringLiteral("GeForce RTX 4060")}));
  EXPECT_EQ(picker->currentText(), QStringLiteral("자동"));
  EXPECT_NE(findByText<QLabel>(&window, QStringLiteral("사용 중: GeForce RTX 4060")), nullptr);

  // The pick is stored by device name, both in the settings and in their store, and the in-use
  // line follows it.
  choose(picker, QStringLiteral("Radeon 780M"));
  EXPECT_EQ(m_model->settings().graphicsDevice(), QStringLiteral("Radeon 780M"));
  EXPECT_EQ(m_model->settings().store().graphicsDevice(), QStringLiteral("Radeon 780M"));
  EXPECT_NE(findByText<QLabel>(&window, QStringLiteral("사용 중: Radeon 780M")), nullptr);

  control(QStringLiteral("CPU로만 인식"))->click();
  EXPECT_NE(findByText<QLabel>(&window, QStringLiteral("사용 중: CPU")), nullptr);
  // CPU-only recognition overrides the pick, so the picker is disabled and the in-use line shows
  // CPU.
  EXPECT_FALSE(picker->isEnabled());
  QDir().mkpath(test::artifactsDir());
  EXPECT_TRUE(m_settings->grab().save(test::artifactsDir() + QStringLiteral("/settings-graphics-device.png")));
}

TEST_F(SettingsWindowTest, DataFolderOpensInTheFileManager) {
  makeSettings();
  UrlCatcher catcher;
  control(QStringLiteral("로컬 저장 폴더 열기"))->click();
  // Exactly one URL is opened, and it must be the library's root folder as a local file.
  ASSERT_EQ(catcher.opened.size(), 1U);
  EXPECT_EQ(catcher.opened.front().toLocalFile().toStdString(), m_model->library().root().string());
}

}  // namespace
}  // namespace sayloom::test
