#pragma once
// The settings window, 520 × 430, in three sections: "로컬 인식" (processor-only recognition and
// the graphics device, the model download, the data folder), "오버레이" (the global shortcut, showing and hiding all
// captions, recovery of windows off screen, the reduce-transparency choice) and "계정" (linking,
// reloading the workspaces, signing out). Main thread only.
#include <QWidget>

class QTabWidget;

namespace sayloom {
class AppModel;
}

namespace sayloom::ui {

class SettingsWindow : public QWidget {
  Q_OBJECT
public:
  explicit SettingsWindow(AppModel& model, QWidget* parent = nullptr);

  QTabWidget* sections() const { return m_sections; }

  static QString interimLabel() { return tr("실시간 자막 미리보기"); }
  static QString interimHelp() {
    return tr(
        "녹음 중인 말을 약 1초마다 미리 인식해 자막에 먼저 보여 줍니다. 인식이 끝나면 확정된 문장으로 "
        "바뀌며, "
        "그만큼 CPU를 더 씁니다.");
  }
  static QString interimUnavailable() {
    return tr("상주 인식 엔진을 쓸 수 없어 실시간 자막 미리보기를 켤 수 없습니다.");
  }
  static QString editTip() {
    return tr(
        "Alt+Super를 누르면 위치·크기를 편집할 수 있습니다. 메뉴 막대에서도 편집 모드를 켤 수 있습니다.");
  }

private:
  QTabWidget* m_sections;
};

}  // namespace sayloom::ui
