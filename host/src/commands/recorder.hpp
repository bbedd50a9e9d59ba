#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "commands/result.hpp"

namespace vestora::commands {

// A keyboard shortcut, as X keysym names: the modifiers are pressed in order
// and held while `key` is pressed and released, then released in reverse order.
struct KeyChord {
    std::vector<std::string> modifiers;
    std::string key;
};

// GNOME Shell's start/stop-screencast shortcut, Ctrl+Shift+Alt+R.
KeyChord gnome_screencast_chord();

// A key as the injector identifies it (on X11, the keycode).
using KeyId = std::uint32_t;

enum class KeyAction { press, release };

// Sends synthetic key events to the desktop session.
class KeyInjector {
public:
    virtual ~KeyInjector() = default;
    // The key producing `key_name` in the active keyboard layout, or why there is none.
    virtual Result<KeyId> find_key(const std::string& key_name) = 0;
    // Injects one key event; on failure the event had no effect.
    virtual NullResult send(KeyId key, KeyAction action) = 0;
};

// One injection's key state: remembers the keys it has pressed and, when
// destroyed, releases those still held (last pressed first), so that no
// failure part-way through a chord leaves a key down.
class KeyInjection {
public:
    explicit KeyInjection(KeyInjector& injector) : injector_(injector) {}
    KeyInjection(const KeyInjection&) = delete;
    KeyInjection& operator=(const KeyInjection&) = delete;
    ~KeyInjection();

    NullResult press(KeyId key);
    NullResult release(KeyId key);

private:
    KeyInjector& injector_;
    std::vector<KeyId> held_;
};

// Looks up every key of `chord` (nothing is sent when one is missing), then
// sends the chord, one event at a time with no delay, stopping at the first
// event that fails; the injection context releases whatever is still held.
NullResult send_chord(KeyInjector& injector, const KeyChord& chord);

// The screen-record command the page calls as toggle_game_bar_recording: sends
// the desktop's start/stop-recording shortcut to the X display named by
// $DISPLAY through the XTest extension. It is a blind toggle: whether a
// recording is running is not known here.
NullResult toggle_screen_recording(const KeyChord& chord = gnome_screencast_chord());

}  // namespace vestora::commands
