/*
 * Sorts engine requests into kinds and grants some kinds by comparing the page's origin with the
 * app's.
 */
#include "shell/device_permissions.hpp"

namespace vestora::shell {

DeviceRequest capture_request(CaptureDevices devices) {
    // The order decides mixed requests: video with audio returns Microphone here, not Camera, and
    // is then denied.
    if (devices.display) return DeviceRequest::Display;
    if (devices.audio) return DeviceRequest::Microphone;
    return devices.video ? DeviceRequest::Camera : DeviceRequest::Other;
}

bool grant_device_request(DeviceRequest request, std::string_view page_origin, std::string_view app_origin) {
    switch (request) {
        case DeviceRequest::Camera:
        case DeviceRequest::DeviceList:
        case DeviceRequest::Position:
            // Two empty origins would compare equal, so a page without an origin is turned away
            // first.
            return !page_origin.empty() && page_origin == app_origin;
        case DeviceRequest::Microphone:
        case DeviceRequest::Display:
        case DeviceRequest::Other:
            break;
    }
    // Kinds that break out of the switch end up denied here.
    return false;
}

std::string_view device_request_name(DeviceRequest request) {
    switch (request) {
        case DeviceRequest::Camera:
            return "camera";
        case DeviceRequest::Microphone:
            return "microphone";
        case DeviceRequest::Display:
            return "screen capture";
        case DeviceRequest::DeviceList:
            return "device list";
        case DeviceRequest::Position:
            return "position";
        case DeviceRequest::Other:
            break;
    }
    return "other";
}

}  // namespace vestora::shell
