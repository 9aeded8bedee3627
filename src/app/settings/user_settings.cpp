// The user's settings, published and stored.
#include "app/settings/user_settings.h"

namespace sayloom {

// Reads each of the four values from the store once; from then on they come from these fields, so
// a change written to the store by anything else is not seen here.
UserSettings::UserSettings(platform::SettingsStore& store, QObject* parent)
    : QObject(parent),
      m_store(store),
      m_cpuOnly(store.cpuOnly()),
      m_graphicsDevice(store.graphicsDevice()),
      m_shortcut(store.overlayShortcut()),
      m_interimCaptions(store.interimCaptions()) {}

void UserSettings::setCpuOnly(bool cpuOnly) {
  // The store is written on every call, even with an equal value, but the signal is sent only on a
  // real change; the other three setters follow the same rule.
  m_store.setCpuOnly(cpuOnly);
  if (m_cpuOnly != cpuOnly) {
    m_cpuOnly = cpuOnly;
    emit cpuOnlyChanged();
  }
}

void UserSettings::setGraphicsDevice(const QString& name) {
  m_store.setGraphicsDevice(name);
  if (m_graphicsDevice != name) {
    m_graphicsDevice = name;
    emit graphicsDeviceChanged();
  }
}

void UserSettings::setShortcut(int index) {
  m_store.setOverlayShortcut(index);
  if (m_shortcut != index) {
    m_shortcut = index;
    emit shortcutChanged();
  }
}

void UserSettings::setInterimCaptions(bool on) {
  m_store.setInterimCaptions(on);
  if (m_interimCaptions != on) {
    m_interimCaptions = on;
    emit interimCaptionsChanged();
  }
}

}  // namespace sayloom
