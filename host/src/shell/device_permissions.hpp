// What the kiosk page may ask of the engine outside the bridge: the camera,
// the list of media devices and the position are given to the kiosk's own
// pages (the archive's origin) and to nothing else. The kiosk never records
// sound or the screen, so a capture request that includes the microphone or a
// display is refused whole, as is every other kind (notifications, pointer
// lock, …). Each engine's shell maps its requests onto these kinds.
#pragma once

#include <string_view>

namespace vestora::shell {

// A capture request's devices, as the engine reports them.
struct CaptureDevices {
    bool video = false;
    bool audio = false;
    bool display = false;
};

enum class DeviceRequest { Camera, Microphone, Display, DeviceList, Position, Other };

// The kind of a media-capture request: the camera only when video from a
// camera alone is asked for.
DeviceRequest capture_request(CaptureDevices devices);

bool grant_device_request(DeviceRequest request, std::string_view page_origin, std::string_view app_origin);

// A short name for the diagnostics line of each decision.
std::string_view device_request_name(DeviceRequest request);

}  // namespace vestora::shell
