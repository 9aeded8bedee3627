// The graphics device choice, bound to the model's devices and the user's pick.
#include "ui/settings/graphics_device_box.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/app_model.h"
#include "app/recognition/graphics_devices.h"
#include "app/settings/user_settings.h"
#include "ui/binding.h"
#include "ui/studio/studio_style.h"

namespace sayloom::ui {

namespace {

// The sentence under "CPU로만 인식": what recognition runs on when it is off.
QString defaultText(const GraphicsDevices& devices) {
  // The checks run in order (not listable, not yet listed, no GPU backend, then the device in
  // use), and the first that holds picks the sentence.
  if (!devices.listable()) {
    return GraphicsDeviceBox::cliChooses();
  }
  if (!devices.listed()) {
    return GraphicsDeviceBox::searching();
  }
  if (!devices.supported()) {
    return GraphicsDeviceBox::noBackend();
  }
  const QString device = devices.inUse();
  // An empty device name selects the no-device sentence.
  return device.isEmpty() ? GraphicsDeviceBox::noDevice() : GraphicsDeviceBox::defaultDevice().arg(device);
}

std::vector<Choice> deviceChoices(const GraphicsDevices& devices) {
  // "Automatic" comes first with empty data, which is also what an unknown saved device falls back
  // to in the picker.
  std::vector<Choice> choices{{GraphicsDeviceBox::automatic(), QString()}};
  for (const GraphicsDevices::Entry& device : devices.devices()) {
    choices.push_back(
        {device.software ? GraphicsDeviceBox::softwareDevice().arg(device.name) : device.name, device.name});
  }
  return choices;
}

}  // namespace

GraphicsDeviceBox::GraphicsDeviceBox(AppModel& model, QWidget* parent) : QWidget(parent) {
  GraphicsDevices& devices = model.graphicsDevices();
  UserSettings& settings = model.settings();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  auto* help = makeCaption(QString(), this);
  follow(help, &devices, &GraphicsDevices::changed, [help, &devices] { help->setText(defaultText(devices)); });
  layout->addWidget(help);

  auto* form = new QFormLayout;
  layout->addLayout(form);
  auto* picker = new QComboBox(this);
  const auto refreshPicker = [picker, &devices, &settings] {
    setChoices(picker, deviceChoices(devices));
    // A saved device that is no longer listed shows as automatic, without changing the setting.
    showChoice(picker, picker->findData(settings.graphicsDevice()) >= 0 ? settings.graphicsDevice() : QString());
    // The picker is disabled without GPU support, with no devices, or when processor-only
    // recognition is on.
    picker->setEnabled(devices.supported() && !devices.devices().isEmpty() && !settings.cpuOnly());
  };
  // The picker is rebuilt on each of these three signals, since each affects the items, the
  // selection or the enabled state.
  follow(picker, &devices, &GraphicsDevices::changed, refreshPicker);
  follow(picker, &settings, &UserSettings::graphicsDeviceChanged, refreshPicker);
  follow(picker, &settings, &UserSettings::cpuOnlyChanged, refreshPicker);
  // activated is emitted only for user choices, so refreshPicker's programmatic selection never
  // writes the setting back.
  connect(picker, &QComboBox::activated, picker,
          [picker, &settings](int index) { settings.setGraphicsDevice(picker->itemData(index).toString()); });
  form->addRow(makeFieldLabel(pickerLabel(), picker, this), picker);

  auto* used = makeCaption(QString(), this);
  const auto refreshUsed = [used, &devices, &settings] {
    // Processor-only recognition overrides whatever device the engine reports.
    const QString device = settings.cpuOnly() ? QString() : devices.inUse();
    used->setText(inUse().arg(device.isEmpty() ? processor() : device));
  };
  follow(used, &devices, &GraphicsDevices::changed, refreshUsed);
  follow(used, &settings, &UserSettings::cpuOnlyChanged, refreshUsed);
  layout->addWidget(used);

  // The search is started after every binding is made, so any changed signal it emits reaches all
  // three rows.
  devices.find();
}

}  // namespace sayloom::ui
