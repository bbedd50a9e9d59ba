// How the bridge tells calls of the kiosk page's main frame from any other.
// The engine hands the host a script message or a bridge-scheme request
// without naming the frame that sent it, and its message channel is open to
// every frame in the window. So the host makes a random key at start and
// writes it only into the bridge script, which the shell injects only into the
// main frame of its own origin's pages. A call carrying the key came from that
// script; any other (a nested frame, a script posting to the channel itself)
// is judged as coming from another frame, and refused.
#pragma once

#include <string>
#include <string_view>

#include "bridge/permissions.hpp"

namespace vestora::bridge {

class MainFrameKey {
public:
    // A new key from the system's random source: 64 lowercase hex digits.
    static MainFrameKey generate();

    const std::string& text() const { return text_; }
    // The frame a call presenting `presented` came from (compared in constant time).
    Frame frame_of(std::string_view presented) const;

private:
    explicit MainFrameKey(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

// The key a bridge-scheme request carries as its query parameter "key"; empty
// when it has none.
std::string_view key_of_request(std::string_view uri);

}  // namespace vestora::bridge
