#pragma once
// The graphics devices recognition may run on, as the settings window shows them: the devices the
// engine found, the one the user picked (`UserSettings::graphicsDevice`, empty for the default
// choice), and the one in use now (none: the processor). Hands the user's pick to the recognition
// service. The list is asked for by the first recognition or by `find`, not at start: listing loads
// every Vulkan driver, which a command that recognises nothing should not wait for.
//
// Thread contract: main thread only. The service and the settings must outlive this object.
#include <QObject>
#include <QString>
#include <QVector>

namespace sayloom {

class UserSettings;
class WhisperRecognitionService;

class GraphicsDevices : public QObject {
  Q_OBJECT

public:
  struct Entry {
    QString name;   // as the driver names it; also what the user's pick stores
    bool software;  // a driver that renders on the processor (never the default)
  };

  GraphicsDevices(WhisperRecognitionService& recognizer, UserSettings& settings, QObject* parent = nullptr);

  // Asks the engine for the list unless it has been asked; `changed` follows the answer.
  void find();
  // Whether there is an engine to ask: not when whisper-cli alone recognises (it then keeps ggml's
  // own choice of device).
  bool listable() const;
  // Whether the engine has answered the question yet.
  bool listed() const;
  // Whether the engine can use a graphics device at all (it was built with Vulkan).
  bool supported() const;
  QVector<Entry> devices() const;
  // The device recognition runs on when "CPU only" is off; empty for the processor.
  QString inUse() const;

signals:
  void changed();

private:
  WhisperRecognitionService& m_recognizer;
};

}  // namespace sayloom
