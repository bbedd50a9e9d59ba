// Adapting the kiosk window to the primary monitor: a landscape monitor gets a
// centred 9:16 portrait window, a portrait or square one keeps the kiosk full
// screen. Pure: monitor facts in, window operations out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vestora {

struct MonitorInfo {
    std::string name;
    int32_t x = 0, y = 0;  // physical position
    uint32_t width = 0;    // physical pixels
    uint32_t height = 0;
    double scale_factor = 1.0;
};

struct LogicalSize {
    double width = 0;
    double height = 0;
    bool operator==(const LogicalSize&) const = default;
};

struct WindowOp {
    enum class Kind { SetFullscreen, SetDecorations, SetResizable, SetAlwaysOnTop, SetInnerSize, Center };
    Kind kind;
    bool flag = false;   // for the setters of a flag
    LogicalSize size{};  // for SetInnerSize
    bool operator==(const WindowOp&) const = default;
};

// Share of the screen height the portrait window fills on a landscape monitor.
inline constexpr double kPortraitWindowHeightShare = 0.9;
// 9:16, the aspect of the 1080 x 1920 design canvas.
inline constexpr double kPortraitAspect = 0.5625;

std::vector<WindowOp> adapt_window(const MonitorInfo& primary);

std::string describe(const WindowOp& op);

}  // namespace vestora
