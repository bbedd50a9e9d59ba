#include "shell/bridge_injection.hpp"

#include <gtest/gtest.h>

namespace vestora::shell {
namespace {

TEST(BridgeInjection, TheScriptCarriesTheKeyInPlaceOfItsOneMarker) {
    const bridge::MainFrameKey key = bridge::MainFrameKey::generate();
    EXPECT_EQ(bridge_script("const KEY = '@VESTORA_FRAME_KEY@'; go(KEY);", key),
              "const KEY = '" + key.text() + "'; go(KEY);");
    // A script without the marker, or with two, is not injected at all.
    for (const char* bad :
         {"go();", "", "'@VESTORA_FRAME_KEY@' + '@VESTORA_FRAME_KEY@'", "@VESTORA_FRAME_KEY"})
        EXPECT_EQ(bridge_script(bad, key), "") << bad;
}

TEST(BridgeInjection, OnlyPagesOfTheAppOriginGetTheBridge) {
    EXPECT_EQ(bridge_page_pattern("vestora://app"), "vestora://app/*");
}

}  // namespace
}  // namespace vestora::shell
