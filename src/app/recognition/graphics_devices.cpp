// Publishing the recognition service's devices and handing it the user's pick.
#include "app/recognition/graphics_devices.h"

#include <QCoroTask>

#include "app/recognition/whisper_recognition_service.h"
#include "app/settings/user_settings.h"

namespace sayloom {

GraphicsDevices::GraphicsDevices(WhisperRecognitionService& recognizer, UserSettings& settings, QObject* parent)
    : QObject(parent), m_recognizer(recognizer) {
  // The stored pick is pushed once now and again on every change. The lambda holds settings by
  // reference, so settings must outlive this object.
  m_recognizer.setPreferredDevice(settings.graphicsDevice().toStdString());
  connect(&settings, &UserSettings::graphicsDeviceChanged, this, [this, &settings] {
    m_recognizer.setPreferredDevice(settings.graphicsDevice().toStdString());
  });
  // The service's device-list callback is turned into this object's changed signal, which is how
  // find's answer reaches the settings window.
  m_recognizer.onDevicesChanged([this] { emit changed(); });
}

// The empty callback only lets QCoro::connect drive the task with this object as context; the
// result arrives through the devices-changed callback.
void GraphicsDevices::find() { QCoro::connect(m_recognizer.findDevices(), this, [] {}); }

// An empty resident-engine path is the whisper-cli-only mode, where there is nobody to ask.
bool GraphicsDevices::listable() const { return !m_recognizer.settings().residentEnginePath.isEmpty(); }

bool GraphicsDevices::listed() const { return m_recognizer.devices().has_value(); }

bool GraphicsDevices::supported() const { return listed() && m_recognizer.devices()->vulkan; }

QVector<GraphicsDevices::Entry> GraphicsDevices::devices() const {
  QVector<Entry> entries;
  if (listed()) {
    for (const engine_devices::Device& device : m_recognizer.devices()->devices) {
      // A device of kind cpu is listed as a software renderer.
      entries.append({QString::fromStdString(device.name), device.kind == engine_devices::Kind::cpu});
    }
  }
  return entries;
}

QString GraphicsDevices::inUse() const {
  const std::optional<engine_devices::Device> device = m_recognizer.deviceInUse();
  // No device in use is shown as an empty name, meaning the processor.
  return device ? QString::fromStdString(device->name) : QString();
}

}  // namespace sayloom
