#pragma once
// The user's own settings as the model publishes them: `cpuOnly` (recognition without the graphics
// processor), `graphicsDevice` (the device picked for it by name, empty for the default),
// `shortcut` (index of the overlay shortcut) and `interimCaptions` (captions of the chunk still
// being recorded), each stored at once when changed.
//
// Thread contract: main thread only.
#include <QObject>

#include "platform/settings_store.h"

namespace sayloom {

class UserSettings : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool cpuOnly READ cpuOnly WRITE setCpuOnly NOTIFY cpuOnlyChanged)
  Q_PROPERTY(QString graphicsDevice READ graphicsDevice WRITE setGraphicsDevice NOTIFY graphicsDeviceChanged)
  Q_PROPERTY(int shortcut READ shortcut WRITE setShortcut NOTIFY shortcutChanged)
  Q_PROPERTY(bool interimCaptions READ interimCaptions WRITE setInterimCaptions NOTIFY interimCaptionsChanged)

public:
  // Reads the settings from `store`, which must outlive this object.
  explicit UserSettings(platform::SettingsStore& store, QObject* parent = nullptr);

  bool cpuOnly() const { return m_cpuOnly; }
  void setCpuOnly(bool cpuOnly);
  QString graphicsDevice() const { return m_graphicsDevice; }
  void setGraphicsDevice(const QString& name);
  int shortcut() const { return m_shortcut; }
  void setShortcut(int index);
  bool interimCaptions() const { return m_interimCaptions; }
  void setInterimCaptions(bool on);

  platform::SettingsStore& store() { return m_store; }

signals:
  void cpuOnlyChanged();
  void graphicsDeviceChanged();
  void shortcutChanged();
  void interimCaptionsChanged();

private:
  platform::SettingsStore& m_store;
  bool m_cpuOnly;
  QString m_graphicsDevice;
  int m_shortcut;
  bool m_interimCaptions;
};

}  // namespace sayloom
