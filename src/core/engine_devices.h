#pragma once
// The graphics devices a speech engine can recognise on, the rule that picks one, and the
// environment that keeps an engine process to the device picked (or to the processor alone).
// `sayloom-engine --list-devices` prints the list in the JSON of encodeList; the program reads it
// with parseList.
//
// Error convention: parseList throws NativeError (message) for a list of the wrong shape; the rest
// never throws. Pure functions; any thread.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sayloom::engine_devices {

// As the Vulkan driver reports the device. A `cpu` device is a driver that renders on the
// processor (Mesa's llvmpipe): slower than recognising on the processor directly.
enum class Kind { discrete, integrated, virtualGpu, cpu, other };

struct Device {
  int index = 0;     // the device's place in the Vulkan loader's list
  std::string name;  // as the driver names it
  Kind kind = Kind::other;
  bool operator==(const Device&) const = default;
};

struct DeviceList {
  bool vulkan = false;  // whether the engine was built with the Vulkan backend at all
  std::vector<Device> devices;
  bool operator==(const DeviceList&) const = default;
};

std::string encodeList(const DeviceList& list);
DeviceList parseList(std::string_view json);

// The device to recognise on: the one named `preferred` when it is in the list (whatever its
// kind), else the first discrete device, else the first integrated one; none (the processor)
// otherwise. A device that renders on the processor is never chosen unless it is named.
std::optional<Device> choose(std::span<const Device> devices, std::string_view preferred);

// Where an engine process may recognise.
struct Placement {
  enum class Mode {
    inherited,  // as the environment and ggml's own default have it (no device list known)
    device,     // the Vulkan device `device` alone
    processor,  // no graphics device: no Vulkan driver is even loaded
  };
  Mode mode = Mode::inherited;
  int device = 0;
  bool operator==(const Placement&) const = default;
};

// `current` ("NAME=value" entries) with the variables that steer the Vulkan loader and ggml's
// device choice set for `placement`: GGML_VK_VISIBLE_DEVICES names the one device (ggml then may
// use it whatever its kind), and for the processor the loader is given a driver list that does
// not exist (replacing any of the user's), so that a broken or hanging driver cannot touch a
// processor-only run.
std::vector<std::string> environment(std::span<const std::string> current, Placement placement);

}  // namespace sayloom::engine_devices
