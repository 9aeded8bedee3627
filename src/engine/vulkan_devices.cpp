// Listing the Vulkan loader's physical devices with the plain C interface.
#include "engine/vulkan_devices.h"

#ifdef SAYLOOM_ENGINE_VULKAN
#include <vulkan/vulkan.h>
#endif

#include <vector>

namespace sayloom::engine {

// Builds the list with a short-lived Vulkan 1.2 instance, which is destroyed before returning.
// When instance creation fails, the list still says `vulkan` true but has no devices, so the
// caller can tell "no driver" from "built without Vulkan".
engine_devices::DeviceList vulkanDevices() {
#ifndef SAYLOOM_ENGINE_VULKAN
  return {};
#else
  using engine_devices::Kind;
  engine_devices::DeviceList list{true, {}};
  VkApplicationInfo application{};
  application.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
  application.pApplicationName = "sayloom-engine";
  application.apiVersion = VK_API_VERSION_1_2;
  VkInstanceCreateInfo create{};
  create.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
  create.pApplicationInfo = &application;
  VkInstance instance = VK_NULL_HANDLE;
  if (vkCreateInstance(&create, nullptr, &instance) != VK_SUCCESS) {
    return list;
  }
  std::uint32_t count = 0;
  // The first call only counts. The second fills the vector and may return VK_INCOMPLETE, a
  // positive code that `>= VK_SUCCESS` accepts, together with a smaller count; the resize then
  // trims to what was written.
  vkEnumeratePhysicalDevices(instance, &count, nullptr);
  std::vector<VkPhysicalDevice> devices(count);
  if (count > 0 && vkEnumeratePhysicalDevices(instance, &count, devices.data()) >= VK_SUCCESS) {
    devices.resize(count);
    for (std::uint32_t index = 0; index < count; ++index) {
      VkPhysicalDeviceProperties properties{};
      vkGetPhysicalDeviceProperties(devices[index], &properties);
      Kind kind = Kind::other;
      switch (properties.deviceType) {
        case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: kind = Kind::discrete; break;
        case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: kind = Kind::integrated; break;
        case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: kind = Kind::virtualGpu; break;
        case VK_PHYSICAL_DEVICE_TYPE_CPU: kind = Kind::cpu; break;
        default: break;
      }
      // Each entry's number is its position in the loader's order. Device types outside the four
      // matched ones stay Kind::other.
      list.devices.push_back({static_cast<int>(index), properties.deviceName, kind});
    }
  }
  vkDestroyInstance(instance, nullptr);
  return list;
#endif
}

}  // namespace sayloom::engine
