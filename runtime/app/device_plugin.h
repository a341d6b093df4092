// The plugin that holds the devices over Allegro (the screens, the JPEG loader, the
// sound device), so that a program that never uses them does not load Allegro and
// the X libraries. tlrun opens it on the first statement that needs a device.
#pragma once

#include <memory>

#include "runtime/core/audio_device.h"
#include "runtime/core/screen.h"

namespace rt {

// What the plugin offers; both sides are built from the same sources and compiler.
struct DevicePlugin {
    // Raised whenever the table changes, so a plugin of another build is refused.
    int version;
    std::unique_ptr<Screen> (*make_screen)();
    std::unique_ptr<AudioDevice> (*make_audio)();
    // Allegro's clean-up with a time limit (runtime/allegro/allegro_start.h).
    bool (*stop)(double seconds);
};

constexpr int kDevicePluginVersion = 1;

// The plugin's file name and the name of its one exported function, which returns
// the table.
inline constexpr const char* kDevicePluginFile = "tlrun-devices.so";
inline constexpr const char* kDevicePluginEntry = "tlrun_device_plugin";

}  // namespace rt

extern "C" const rt::DevicePlugin* tlrun_device_plugin();
