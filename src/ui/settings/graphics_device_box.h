#pragma once
// The settings window's choice of graphics device for recognition: what the default is, a picker of
// the devices the engine found ("자동" first), and which one recognition uses now. Asks the model
// for the device list when it is made. Main thread only.
#include <QString>
#include <QWidget>

namespace sayloom {
class AppModel;
}

namespace sayloom::ui {

class GraphicsDeviceBox : public QWidget {
  Q_OBJECT
public:
  explicit GraphicsDeviceBox(AppModel& model, QWidget* parent = nullptr);

  static inline const QString pickerLabel = QStringLiteral("그래픽 처리 장치");
  static inline const QString automatic = QStringLiteral("자동");
  // %1: the device, as its driver names it.
  static inline const QString defaultDevice =
      QStringLiteral("기본값은 %1입니다. GPU 인식 실패 시 CPU로 한 번 재시도합니다.");
  static inline const QString noDevice =
      QStringLiteral("인식은 CPU에서 실행됩니다. 사용할 수 있는 그래픽 처리 장치(Vulkan)가 없습니다.");
  static inline const QString noBackend =
      QStringLiteral("인식은 CPU에서 실행됩니다. 이 빌드에는 GPU 가속이 없습니다.");
  static inline const QString cliChooses =
      QStringLiteral("whisper-cli가 그래픽 처리 장치를 고릅니다. GPU 인식 실패 시 CPU로 한 번 재시도합니다.");
  static inline const QString searching = QStringLiteral("그래픽 처리 장치를 찾는 중입니다…");
  // %1: a device whose driver renders on the processor.
  static inline const QString softwareDevice = QStringLiteral("%1 (소프트웨어, 느림)");
  // %1: the device, or "CPU".
  static inline const QString inUse = QStringLiteral("사용 중: %1");
  static inline const QString processor = QStringLiteral("CPU");
};

}  // namespace sayloom::ui
