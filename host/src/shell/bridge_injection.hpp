// Where the bridge script goes: into the main frame of the kiosk's own pages
// only, never into nested frames and never into a page of another origin, and
// carrying the key that marks its calls as the main frame's (bridge/frame_key).
#pragma once

#include <string>
#include <string_view>

#include "bridge/frame_key.hpp"

namespace vestora::shell {

// The marker in the bridge script's source that the key replaces.
inline constexpr std::string_view kFrameKeyMarker = "@VESTORA_FRAME_KEY@";

// The script to inject: `source` with its one marker replaced by the key;
// empty when the source does not hold exactly one marker.
std::string bridge_script(std::string_view source, const bridge::MainFrameKey& key);

// The address pattern of the pages that get the bridge: every address of the
// app origin.
std::string bridge_page_pattern(std::string_view app_origin);

}  // namespace vestora::shell
