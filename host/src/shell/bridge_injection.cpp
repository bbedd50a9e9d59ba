/*
 * Writes the frame key into the bridge script's source and builds the URL pattern for its pages.
 */
#include "shell/bridge_injection.hpp"

namespace vestora::shell {

std::string bridge_script(std::string_view source, const bridge::MainFrameKey& key) {
    const auto at = source.find(kFrameKeyMarker);
    // The second search starts behind the first marker, so no marker and two markers both give the
    // empty string.
    if (at == std::string_view::npos ||
        source.find(kFrameKeyMarker, at + kFrameKeyMarker.size()) != std::string_view::npos)
        return {};
    std::string script(source);
    script.replace(at, kFrameKeyMarker.size(), key.text());
    return script;
}

std::string bridge_page_pattern(std::string_view app_origin) { return std::string(app_origin) + "/*"; }

}  // namespace vestora::shell
