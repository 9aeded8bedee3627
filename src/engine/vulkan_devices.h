#pragma once
// The Vulkan devices the loader offers, as `sayloom-engine --list-devices` reports them. Asks the
// loader directly rather than ggml, which hides the devices that render on the processor unless
// they are named: the list must show every device the user may pick.
#include "core/engine_devices.h"

namespace sayloom::engine {

// The devices in the loader's order; `vulkan` false when the engine was built without the Vulkan
// backend. No devices when the loader finds no driver or cannot make an instance. Never throws.
engine_devices::DeviceList vulkanDevices();

}  // namespace sayloom::engine
