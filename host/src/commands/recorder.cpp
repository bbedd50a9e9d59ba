#include "commands/recorder.hpp"

#include <array>
#include <cstdlib>
#include <memory>
#include <optional>

// Xlib comes last: it defines macros (Status, None, True, ...) that would clash
// with names in the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace vestora::commands {

KeyChord gnome_screencast_chord() { return {{"Control_L", "Shift_L", "Alt_L"}, "r"}; }

KeyInjection::~KeyInjection() {
    // Best effort: a release that fails here has nothing left to fall back on.
    for (auto key = held_.rbegin(); key != held_.rend(); ++key) {
        (void)injector_.send(*key, KeyAction::release);
    }
}

NullResult KeyInjection::press(KeyId key) {
    NullResult sent = injector_.send(key, KeyAction::press);
    if (sent.ok()) held_.push_back(key);
    return sent;
}

NullResult KeyInjection::release(KeyId key) {
    NullResult sent = injector_.send(key, KeyAction::release);
    if (sent.ok()) std::erase(held_, key);
    return sent;
}

NullResult send_chord(KeyInjector& injector, const KeyChord& chord) {
    std::vector<KeyId> modifiers;
    for (const std::string& name : chord.modifiers) {
        Result<KeyId> modifier = injector.find_key(name);
        if (!modifier.ok()) return CommandError{modifier.error()};
        modifiers.push_back(modifier.value());
    }
    const Result<KeyId> key = injector.find_key(chord.key);
    if (!key.ok()) return CommandError{key.error()};

    KeyInjection injection(injector);
    for (KeyId modifier : modifiers) {
        if (NullResult pressed = injection.press(modifier); !pressed.ok()) return pressed;
    }
    if (NullResult pressed = injection.press(key.value()); !pressed.ok()) return pressed;
    if (NullResult released = injection.release(key.value()); !released.ok()) return released;
    for (auto modifier = modifiers.rbegin(); modifier != modifiers.rend(); ++modifier) {
        if (NullResult released = injection.release(*modifier); !released.ok()) return released;
    }
    return null_result();
}

namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// Catches X protocol errors on one display while alive. Xlib's error handler is
// process-wide (and the default one exits), so the previous handler is put
// back afterwards and still receives errors of other displays, such as the
// window toolkit's own connection.
class XErrorTrap {
public:
    explicit XErrorTrap(Display* display)
        : display_(display), previous_trap_(active_), previous_handler_(XSetErrorHandler(&handle)) {
        active_ = this;
    }
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;
    ~XErrorTrap() {
        XSetErrorHandler(previous_handler_);
        active_ = previous_trap_;
    }

    // Waits until the server has processed every request sent so far and
    // returns the text of the first error it reported, if any.
    std::optional<std::string> sync() {
        XSync(display_, False);
        if (!error_code_) return std::nullopt;
        std::array<char, 256> text{};
        XGetErrorText(display_, *error_code_, text.data(), static_cast<int>(text.size()));
        error_code_.reset();
        return std::string(text.data());
    }

private:
    static int handle(Display* display, XErrorEvent* event) {
        if (active_->display_ != display) {
            return active_->previous_handler_ ? active_->previous_handler_(display, event) : 0;
        }
        if (!active_->error_code_) active_->error_code_ = event->error_code;
        return 0;
    }

    static inline XErrorTrap* active_ = nullptr;
    Display* display_;
    XErrorTrap* previous_trap_;
    XErrorHandler previous_handler_;
    std::optional<unsigned char> error_code_;
};

// Injects key events with the XTest extension. Each event is flushed and
// checked before the next one, so a failure stops the chord where it happened.
class XTestInjector final : public KeyInjector {
public:
    explicit XTestInjector(Display* display) : display_(display), errors_(display) {}

    Result<KeyId> find_key(const std::string& key_name) override {
        const KeySym symbol = XStringToKeysym(key_name.c_str());
        if (symbol == NoSymbol) return CommandError{"unknown key name \"" + key_name + "\""};
        const KeyCode code = XKeysymToKeycode(display_, symbol);
        if (code == 0) {
            return CommandError{"key \"" + key_name + "\" has no keycode in the current keyboard layout"};
        }
        return KeyId{code};
    }

    NullResult send(KeyId key, KeyAction action) override {
        const Bool is_press = action == KeyAction::press ? True : False;
        if (!XTestFakeKeyEvent(display_, key, is_press, CurrentTime)) {
            return CommandError{"XTest could not send a key event"};
        }
        if (std::optional<std::string> error = errors_.sync()) {
            return CommandError{"the X server rejected a key event: " + *error};
        }
        return null_result();
    }

private:
    Display* display_;
    XErrorTrap errors_;
};

std::string display_open_error() {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') return "cannot open X display (DISPLAY is not set)";
    return "cannot open X display \"" + std::string(name) + "\"";
}

bool has_xtest(Display* display) {
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    return XTestQueryExtension(display, &event_base, &error_base, &major, &minor) == True;
}

}  // namespace

NullResult toggle_screen_recording(const KeyChord& chord) {
    const DisplayPtr display(XOpenDisplay(nullptr));
    if (!display) return CommandError{display_open_error()};
    if (!has_xtest(display.get())) return CommandError{"XTest extension missing on the X display"};
    XTestInjector injector(display.get());
    return send_chord(injector, chord);
}

}  // namespace vestora::commands
