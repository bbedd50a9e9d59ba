/*
 * Checks the ordered list of window operations chosen from a monitor's size and scale. A landscape
 * monitor gets a centred, decorated portrait window, while a portrait or square one gets an
 * undecorated full-screen window on top.
 */
#include "core/window_adapt.hpp"

#include <gtest/gtest.h>

namespace vestora {
namespace {

using K = WindowOp::Kind;

TEST(WindowAdapt, LandscapeMonitorGetsCentredPortraitWindow) {
    // 1920 x 1080 at 125 %: logical 1536 x 864.
    const auto ops = adapt_window({"", 0, 0, 1920, 1080, 1.25});
    ASSERT_EQ(ops.size(), 6u);
    EXPECT_EQ(ops[0], (WindowOp{K::SetFullscreen, false}));
    EXPECT_EQ(ops[1], (WindowOp{K::SetDecorations, true}));
    EXPECT_EQ(ops[2], (WindowOp{K::SetResizable, true}));
    EXPECT_EQ(ops[3], (WindowOp{K::SetAlwaysOnTop, false}));
    EXPECT_EQ(ops[4].kind, K::SetInnerSize);
    // The expected height is 90 % of the logical 864, which is 777.6, and the width is 9/16 of
    // that: 437.4. The tolerance absorbs floating-point rounding.
    EXPECT_NEAR(ops[4].size.width, 437.4, 1e-9);
    EXPECT_NEAR(ops[4].size.height, 777.6, 1e-9);
    EXPECT_EQ(ops[5].kind, K::Center);
}

TEST(WindowAdapt, PortraitAndSquareMonitorsKeepFullScreenOnTop) {
    const std::vector<WindowOp> kiosk = {{K::SetDecorations, false},
                                         {K::SetResizable, false},
                                         {K::SetAlwaysOnTop, true},
                                         {K::SetFullscreen, true}};
    struct Case {
        uint32_t w, h;
        double scale;
    };
    // Equal sides count as portrait: 1500 / 1.5 gives 1000 x 1000 and the same list as 1000 x 1000
    // at scale 1.
    for (Case c : {Case{1080, 1920, 1.0}, Case{1000, 1000, 1.0}, Case{2160, 3840, 2.0},
                   // logical sizes decide, not physical: equal after scaling
                   Case{1500, 1500, 1.5}}) {
        EXPECT_EQ(adapt_window({"", 0, 0, c.w, c.h, c.scale}), kiosk) << c.w << "x" << c.h;
    }
}

}  // namespace
}  // namespace vestora
