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

  static QString pickerLabel() { return tr("그래픽 처리 장치"); }
  static QString automatic() { return tr("자동"); }
  // %1: the device, as its driver names it.
  static QString defaultDevice() { return tr("기본값은 %1입니다. GPU 인식 실패 시 CPU로 한 번 재시도합니다."); }
  static QString noDevice() {
    return tr("인식은 CPU에서 실행됩니다. 사용할 수 있는 그래픽 처리 장치(Vulkan)가 없습니다.");
  }
  static QString noBackend() { return tr("인식은 CPU에서 실행됩니다. 이 빌드에는 GPU 가속이 없습니다."); }
  static QString cliChooses() {
    return tr("whisper-cli가 그래픽 처리 장치를 고릅니다. GPU 인식 실패 시 CPU로 한 번 재시도합니다.");
  }
  static QString searching() { return tr("그래픽 처리 장치를 찾는 중입니다…"); }
  // %1: a device whose driver renders on the processor.
  static QString softwareDevice() { return tr("%1 (소프트웨어, 느림)"); }
  // %1: the device, or processor().
  static QString inUse() { return tr("사용 중: %1"); }
  static QString processor() { return tr("CPU"); }
};

}  // namespace sayloom::ui
