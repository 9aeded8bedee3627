// The device list's JSON, the choice of device, and the environment of an engine process.
#include "core/engine_devices.h"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

#include "core/native_error.h"

namespace sayloom::engine_devices {

namespace {

// One pair per Kind, read in both directions, so the text encodeList writes under "type" is the
// text parseList maps back. Kind::virtualGpu travels as "virtual".
constexpr std::array kindNames{std::pair{Kind::discrete, "discrete"}, std::pair{Kind::integrated, "integrated"},
                               std::pair{Kind::virtualGpu, "virtual"}, std::pair{Kind::cpu, "cpu"},
                               std::pair{Kind::other, "other"}};

// A Kind value missing from the table, such as one cast from an out-of-range integer, is written
// as "other".
const char* kindName(Kind kind) {
  for (const auto& [known, name] : kindNames) {
    if (known == kind) {
      return name;
    }
  }
  return "other";
}

// An unknown name such as "accelerator" reads as Kind::other instead of failing, so a list with an
// unfamiliar device type still parses.
Kind kindNamed(std::string_view name) {
  for (const auto& [kind, known] : kindNames) {
    if (name == known) {
      return kind;
    }
  }
  return Kind::other;
}

// The variables that decide which device ggml uses (first) and which Vulkan drivers load.
constexpr std::array<std::string_view, 4> steeringVariables{"GGML_VK_VISIBLE_DEVICES", "VK_DRIVER_FILES",
                                                            "VK_ICD_FILENAMES", "VK_ADD_DRIVER_FILES"};

// A driver list the loader cannot find, so that it loads no driver.
constexpr const char* noDrivers = "/nonexistent/sayloom-processor-only.json";

}  // namespace

std::string encodeList(const DeviceList& list) {
  nlohmann::json devices = nlohmann::json::array();
  for (const Device& device : list.devices) {
    devices.push_back({{"index", device.index}, {"name", device.name}, {"type", kindName(device.kind)}});
  }
  // The dump is compact (indent -1), and the replace handler turns invalid UTF-8 in a driver's
  // device name into U+FFFD instead of throwing.
  return nlohmann::json{{"vulkan", list.vulkan}, {"devices", devices}}.dump(
      -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

DeviceList parseList(std::string_view json) {
  // With exceptions off, unparsable text yields a discarded value that fails is_object, so bad
  // JSON ends in the same NativeError as a wrong shape.
  const nlohmann::json value = nlohmann::json::parse(json, nullptr, false);
  if (!value.is_object() || !value.contains("vulkan") || !value["vulkan"].is_boolean() ||
      !value.contains("devices") || !value["devices"].is_array()) {
    throw NativeError::message("the engine's device list is not of the expected shape");
  }
  DeviceList list{value["vulkan"].get<bool>(), {}};
  for (const nlohmann::json& entry : value["devices"]) {
    if (!entry.is_object() || !entry.contains("index") || !entry["index"].is_number_integer() ||
        !entry.contains("name") || !entry["name"].is_string()) {
      throw NativeError::message("the engine's device list holds an entry of the wrong shape");
    }
    // Only "index" and "name" are required. A missing or non-string "type" reads as "other", which
    // choose never picks unless that device is named.
    const nlohmann::json type = entry.value("type", nlohmann::json("other"));
    list.devices.push_back({entry["index"].get<int>(), entry["name"].get<std::string>(),
                            kindNamed(type.is_string() ? type.get<std::string>() : "other")});
  }
  return list;
}

std::optional<Device> choose(std::span<const Device> devices, std::string_view preferred) {
  if (!preferred.empty()) {
    // The match is on the exact name and ignores kind, so naming a cpu or virtual device is the
    // only way it gets chosen.
    const auto named = std::ranges::find(devices, preferred, &Device::name);
    if (named != devices.end()) {
      return *named;
    }
  }
  // Discrete is tried before integrated. Example: [cpu "llvmpipe", integrated "iGPU"] with an
  // empty preference gives "iGPU", and an empty list gives none.
  for (const Kind kind : {Kind::discrete, Kind::integrated}) {
    const auto first = std::ranges::find(devices, kind, &Device::kind);
    if (first != devices.end()) {
      return *first;
    }
  }
  return std::nullopt;
}

std::vector<std::string> environment(std::span<const std::string> current, Placement placement) {
  if (placement.mode == Placement::Mode::inherited) {
    return {current.begin(), current.end()};
  }
  // On a device the user's own driver choice stays: the device's index was read under it.
  const std::span<const std::string_view> replaced =
      placement.mode == Placement::Mode::device ? std::span(steeringVariables).first(1) : std::span(steeringVariables);
  std::vector<std::string> result;
  for (const std::string& entry : current) {
    // The name is the text before the first '='. An entry with no '=' gets npos from find, so
    // substr takes the whole entry as its name.
    const std::string_view name = std::string_view(entry).substr(0, entry.find('='));
    if (std::ranges::find(replaced, name) == replaced.end()) {
      result.push_back(entry);
    }
  }
  if (placement.mode == Placement::Mode::device) {
    // The user's own value was dropped above, so this is the only copy. Example: device 1 gives
    // "GGML_VK_VISIBLE_DEVICES=1".
    result.push_back("GGML_VK_VISIBLE_DEVICES=" + std::to_string(placement.device));
  } else {
    // Both loader variables point at the same missing list, so whichever name the loader reads
    // finds no driver.
    result.push_back(std::string("VK_DRIVER_FILES=") + noDrivers);
    result.push_back(std::string("VK_ICD_FILENAMES=") + noDrivers);
  }
  return result;
}

}  // namespace sayloom::engine_devices
