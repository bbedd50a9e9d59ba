/*
 * Checks the two steps of deciding a device request: capture_request reduces the wanted devices to
 * one DeviceRequest kind, and grant_device_request judges that kind by the asking origin and the
 * app's own origin.
 */
#include "shell/device_permissions.hpp"

#include <gtest/gtest.h>

namespace vestora::shell {
namespace {

constexpr std::string_view kApp = "vestora://app";

TEST(DevicePermissions, CaptureRequestsAreTheCameraOnlyForVideoAlone) {
    struct Case {
        CaptureDevices devices;
        DeviceRequest kind;
    };
    // Display outranks audio, and audio outranks video. Video with audio is thus a Microphone
    // request, which is refused even to the kiosk, so a microphone cannot come along with a
    // granted camera.
    const Case cases[] = {
        {{.video = true}, DeviceRequest::Camera},
        {{.video = true, .audio = true}, DeviceRequest::Microphone},
        {{.audio = true}, DeviceRequest::Microphone},
        {{.video = true, .display = true}, DeviceRequest::Display},
        {{.display = true}, DeviceRequest::Display},
        {{}, DeviceRequest::Other},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(capture_request(c.devices), c.kind)
            << c.devices.video << c.devices.audio << c.devices.display;
    }
}

TEST(DevicePermissions, OnlyTheKioskOriginGetsCameraDeviceListAndPosition) {
    for (DeviceRequest r : {DeviceRequest::Camera, DeviceRequest::DeviceList, DeviceRequest::Position}) {
        EXPECT_TRUE(grant_device_request(r, kApp, kApp)) << device_request_name(r);
        for (const char* other :
             {"http://127.0.0.1:8080", "vestora://app.evil", "vestora://evil", "https://app", "null", ""})
            EXPECT_FALSE(grant_device_request(r, other, kApp)) << device_request_name(r) << " " << other;
    }
}

TEST(DevicePermissions, MicrophoneScreenAndOtherKindsAreRefusedEvenToTheKiosk) {
    for (DeviceRequest r : {DeviceRequest::Microphone, DeviceRequest::Display, DeviceRequest::Other})
        EXPECT_FALSE(grant_device_request(r, kApp, kApp)) << device_request_name(r);
}

TEST(DevicePermissions, AnEmptyAppOriginGrantsNothing) {
    // The two empty origins are equal, so a plain comparison would grant this.
    EXPECT_FALSE(grant_device_request(DeviceRequest::Camera, "", ""));
}

}  // namespace
}  // namespace vestora::shell
