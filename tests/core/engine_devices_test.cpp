// The engine's device list on the wire, and the environment that confines an engine process.
#include "core/engine_devices.h"

#include <gtest/gtest.h>

#include "core/native_error.h"

namespace sayloom::engine_devices {
namespace {

TEST(EngineDevicesTest, TheListSurvivesTheWireAndAWrongShapeIsRefused) {
  // A name with Hangul, quotes and parentheses, and one device of every Kind, has to come back
  // equal after encodeList and parseList.
  const DeviceList list{true, {{0, "llvmpipe (LLVM 15.0.6, 256 bits)", Kind::cpu}, {1, "카드 \"1\"", Kind::discrete},
                               {2, "x", Kind::integrated}, {3, "y", Kind::virtualGpu}, {4, "z", Kind::other}}};
  EXPECT_EQ(parseList(encodeList(list)), list);
  // A device type the parser does not know is read as Kind::other rather than refused.
  EXPECT_EQ(parseList(R"({"vulkan": true, "devices": [{"index": 5, "name": "n", "type": "tpu"}]})").devices[0].kind,
            Kind::other);
  // Refused: an empty text, an array, no devices, a number for vulkan, a device without index, and
  // an index given as a string.
  for (const char* wrong : {"", "[]", R"({"vulkan": true})", R"({"vulkan": 1, "devices": []})",
                            R"({"vulkan": true, "devices": [{"name": "n"}]})",
                            R"({"vulkan": true, "devices": [{"index": "0", "name": "n"}]})"}) {
    EXPECT_THROW(parseList(wrong), NativeError) << wrong;
  }
}

TEST(EngineDevicesTest, TheEnvironmentNamesTheDeviceOrHidesEveryDriver) {
  // GGML_VK_VISIBLE_DEVICES_NOT shows that only the exact name is matched, never a name that
  // merely starts with it.
  const std::vector<std::string> current{"HOME=/home/u", "GGML_VK_VISIBLE_DEVICES=3", "VK_DRIVER_FILES=/mine.json",
                                         "VK_ICD_FILENAMES=/old.json", "VK_ADD_DRIVER_FILES=/more.json",
                                         "GGML_VK_VISIBLE_DEVICES_NOT=kept"};
  const std::string hidden = "/nonexistent/sayloom-processor-only.json";
  // Inherited gives the environment back unchanged. A device drops the old
  // GGML_VK_VISIBLE_DEVICES=3, keeps the other entries in order and appends the chosen index last.
  // The processor drops the device choice and VK_ADD_DRIVER_FILES, and appends both driver-file
  // variables pointing at a path that does not exist.
  const struct {
    const char* name;
    Placement placement;
    std::vector<std::string> expected;
  } cases[] = {
      {"inherited: untouched", {Placement::Mode::inherited}, current},
      {"a device: named, the user's drivers kept",
       {Placement::Mode::device, 1},
       {"HOME=/home/u", "VK_DRIVER_FILES=/mine.json", "VK_ICD_FILENAMES=/old.json", "VK_ADD_DRIVER_FILES=/more.json",
        "GGML_VK_VISIBLE_DEVICES_NOT=kept", "GGML_VK_VISIBLE_DEVICES=1"}},
      {"the processor: no driver can load",
       {Placement::Mode::processor},
       {"HOME=/home/u", "GGML_VK_VISIBLE_DEVICES_NOT=kept", "VK_DRIVER_FILES=" + hidden,
        "VK_ICD_FILENAMES=" + hidden}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(environment(current, c.placement), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace sayloom::engine_devices
