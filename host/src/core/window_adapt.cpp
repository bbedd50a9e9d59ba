/*
 * Turns the primary monitor's pixel size and scale factor into a list of window operations, and
 * renders a single operation as text. Both lists set the same four flags, to opposite values; the
 * landscape one adds a size and a centring step. Nothing is applied to a window here.
 */
#include "core/window_adapt.hpp"

#include <cstdio>

namespace vestora {

std::vector<WindowOp> adapt_window(const MonitorInfo& primary) {
    using K = WindowOp::Kind;
    const double logical_width = static_cast<double>(primary.width) / primary.scale_factor;
    const double logical_height = static_cast<double>(primary.height) / primary.scale_factor;
    if (logical_width > logical_height) {
        // A 1920 x 1080 monitor at scale 1 gives h = 972 and a width of 546.75; at scale 2 both
        // halve. Centring is listed after the size because the centred position depends on it.
        const double h = kPortraitWindowHeightShare * logical_height;
        return {
            {K::SetFullscreen, false},
            {K::SetDecorations, true},
            {K::SetResizable, true},
            {K::SetAlwaysOnTop, false},
            {K::SetInnerSize, false, {kPortraitAspect * h, h}},
            {K::Center},
        };
    }
    return {
        {K::SetDecorations, false},
        {K::SetResizable, false},
        {K::SetAlwaysOnTop, true},
        {K::SetFullscreen, true},
    };
}

std::string describe(const WindowOp& op) {
    using K = WindowOp::Kind;
    const char* flag = op.flag ? "true" : "false";
    switch (op.kind) {
        case K::SetFullscreen:
            return std::string("set_fullscreen(") + flag + ")";
        case K::SetDecorations:
            return std::string("set_decorations(") + flag + ")";
        case K::SetResizable:
            return std::string("set_resizable(") + flag + ")";
        case K::SetAlwaysOnTop:
            return std::string("set_always_on_top(") + flag + ")";
        case K::SetInnerSize: {
            char buf[96];
            std::snprintf(buf, sizeof buf, "set_inner_size(%g x %g)", op.size.width, op.size.height);
            return buf;
        }
        case K::Center:
            return "center()";
    }
    return "unknown";
}

}  // namespace vestora
