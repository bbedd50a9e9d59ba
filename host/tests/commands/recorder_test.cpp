/*
 * Checks that a key chord goes out as presses in order, a tap of the main key and releases in
 * reverse, and that no key stays down when an event fails. The chord tests give send_chord a fake
 * keyboard that logs each attempted event and can refuse chosen ones, so a whole sequence is
 * compared with an expected list. The display tests call toggle_screen_recording against the X
 * display named by DISPLAY, which their fixture puts back afterwards. The live one skips itself
 * when DISPLAY is unset or empty.
 */
#include "commands/recorder.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Only for the live-display check at the end; after the headers above because
// of Xlib's macros.
#include <X11/Xlib.h>

namespace vestora::commands {
namespace {

struct Event {
    KeyId key;
    KeyAction action;
    bool operator==(const Event&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Event& e) {
    return out << (e.action == KeyAction::press ? "press " : "release ") << e.key;
}

// The values must be distinct and agree with the layout map of the fake keyboard; in the chord
// tests no real X keycode is involved.
constexpr KeyId kCtrl = 37;
constexpr KeyId kShift = 50;
constexpr KeyId kAlt = 64;
constexpr KeyId kR = 27;

// A keyboard that records every event it is asked to send, keeps track of
// which keys are down and refuses events on demand.
class FakeKeyboard final : public KeyInjector {
public:
    std::map<std::string, KeyId> layout = {
        {"Control_L", kCtrl}, {"Shift_L", kShift}, {"Alt_L", kAlt}, {"r", kR}};
    // Index of the first refused event, and whether every later one is refused too.
    std::optional<std::size_t> refuse_from;
    // Counts only when refuse_from is set. With refuse_from at 2, false refuses attempt 2 alone,
    // while true refuses 2, 3, 4 and so on.
    bool refuse_rest = false;

    // Holds refused events too, so an event's position here is the index that refuse_from and the
    // error text use.
    std::vector<Event> attempts;
    std::set<KeyId> down;

    Result<KeyId> find_key(const std::string& key_name) override {
        const auto found = layout.find(key_name);
        if (found == layout.end()) return CommandError{"no key for " + key_name};
        return found->second;
    }

    // The index is taken before the event is appended, so the first event has index 0. A refusal
    // returns before `down` changes: a refused press never counts as held, and a refused release
    // leaves its key held.
    NullResult send(KeyId key, KeyAction action) override {
        const std::size_t index = attempts.size();
        attempts.push_back({key, action});
        if (refuse_from && (index == *refuse_from || (refuse_rest && index > *refuse_from))) {
            return CommandError{"event " + std::to_string(index) + " refused"};
        }
        if (action == KeyAction::press) {
            down.insert(key);
        } else {
            down.erase(key);
        }
        return null_result();
    }
};

// Indexes 0 to 3 are the presses and 4 to 7 the releases; the `failing` numbers in the tests below
// are positions in this list.
const std::vector<Event> kFullChord = {{kCtrl, KeyAction::press},    {kShift, KeyAction::press},
                                       {kAlt, KeyAction::press},     {kR, KeyAction::press},
                                       {kR, KeyAction::release},     {kAlt, KeyAction::release},
                                       {kShift, KeyAction::release}, {kCtrl, KeyAction::release}};

TEST(SendChord, PressesModifiersTapsTheKeyAndReleasesInReverse) {
    FakeKeyboard keyboard;
    const NullResult result = send_chord(keyboard, gnome_screencast_chord());
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(keyboard.attempts, kFullChord);
    EXPECT_TRUE(keyboard.down.empty());
}

// Refuses each of the eight events once, in turn. With index 4 the release of r is refused, so r
// stays in `down` until a further release of it is accepted: the clean-up has to try the failed
// release again.
TEST(SendChord, AFailedEventStopsTheChordAndLeavesNoKeyDown) {
    for (std::size_t failing = 0; failing < kFullChord.size(); ++failing) {
        FakeKeyboard keyboard;
        keyboard.refuse_from = failing;
        const NullResult result = send_chord(keyboard, gnome_screencast_chord());

        ASSERT_FALSE(result.ok()) << "event " << failing;
        EXPECT_EQ(result.error(), "event " + std::to_string(failing) + " refused");
        EXPECT_TRUE(keyboard.down.empty()) << "event " << failing;
        // After the failure only releases follow: the rest of the chord is not sent.
        for (std::size_t i = failing + 1; i < keyboard.attempts.size(); ++i) {
            EXPECT_EQ(keyboard.attempts[i].action, KeyAction::release) << "event " << failing;
        }
    }
}

TEST(SendChord, ReleasesEachHeldKeyOnceEvenWhenReleasesFail) {
    struct Case {
        std::size_t failing;
        std::vector<Event> cleanup;  // attempts after the failing one
    };
    // Which keys are held at the failure decides the clean-up. At 0 the first press fails and
    // nothing is held. At 2 Alt never went down, so only Shift and Control are released. At 4 r is
    // still down and comes first. At 6 r and Alt are already up, and Shift is tried once more
    // before Control.
    const Case cases[] = {
        {0, {}},
        {2, {{kShift, KeyAction::release}, {kCtrl, KeyAction::release}}},
        {4,
         {{kR, KeyAction::release},
          {kAlt, KeyAction::release},
          {kShift, KeyAction::release},
          {kCtrl, KeyAction::release}}},
        {6, {{kShift, KeyAction::release}, {kCtrl, KeyAction::release}}},
    };
    for (const Case& c : cases) {
        FakeKeyboard keyboard;
        keyboard.refuse_from = c.failing;
        keyboard.refuse_rest = true;
        EXPECT_FALSE(send_chord(keyboard, gnome_screencast_chord()).ok());
        // Starts just after the refused attempt; for index 0 that is the end of the list, so the
        // clean-up is empty.
        const std::vector<Event> cleanup(keyboard.attempts.begin() + c.failing + 1, keyboard.attempts.end());
        EXPECT_EQ(cleanup, c.cleanup) << "event " << c.failing;
    }
}

TEST(SendChord, AKeyMissingFromTheLayoutSendsNothing) {
    // "r" is the last name of the chord, so this case shows that the names are looked up before
    // the first press. Otherwise the modifiers would already have been sent.
    for (const char* missing : {"Control_L", "Alt_L", "r"}) {
        FakeKeyboard keyboard;
        keyboard.layout.erase(missing);
        const NullResult result = send_chord(keyboard, gnome_screencast_chord());
        ASSERT_FALSE(result.ok()) << missing;
        EXPECT_EQ(result.error(), std::string("no key for ") + missing);
        EXPECT_TRUE(keyboard.attempts.empty()) << missing;
    }
}

TEST(SendChord, AChordIsData) {
    FakeKeyboard keyboard;
    keyboard.layout["Super_L"] = 133;
    const KeyChord chord{{"Super_L"}, "r"};
    ASSERT_TRUE(send_chord(keyboard, chord).ok());
    const std::vector<Event> expected = {
        {133, KeyAction::press}, {kR, KeyAction::press}, {kR, KeyAction::release}, {133, KeyAction::release}};
    EXPECT_EQ(keyboard.attempts, expected);
}

// Runs with $DISPLAY set to `display` (unset when nullopt) and restores it.
class DisplayEnvironment : public testing::Test {
protected:
    void SetUp() override {
        // Copies the value, because the pointer from getenv may no longer hold once setenv or
        // unsetenv runs. An unset variable leaves saved_ empty, which TearDown tells apart from a
        // variable set to "".
        if (const char* value = getenv("DISPLAY")) saved_ = value;
    }
    void TearDown() override {
        if (saved_) {
            setenv("DISPLAY", saved_->c_str(), 1);
        } else {
            unsetenv("DISPLAY");
        }
    }
    std::optional<std::string> saved_;
};

TEST_F(DisplayEnvironment, NoDisplayIsAClearError) {
    struct Case {
        std::optional<std::string> display;
        std::string error;
    };
    // Unset and empty give the same message, while a display that is named but cannot be opened is
    // quoted. The last case relies on no X server running as display 4711.
    const Case cases[] = {
        {std::nullopt, "cannot open X display (DISPLAY is not set)"},
        {"", "cannot open X display (DISPLAY is not set)"},
        {":4711", "cannot open X display \":4711\""},
    };
    for (const Case& c : cases) {
        if (c.display) {
            setenv("DISPLAY", c.display->c_str(), 1);
        } else {
            unsetenv("DISPLAY");
        }
        const NullResult result = toggle_screen_recording();
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), c.error);
    }
}

// XQueryKeymap fills 32 bytes with one bit per keycode, 256 in all, so one nonzero byte means that
// some key is down. The state is that of the whole server: a key held by a person or another
// client counts as well.
bool any_key_down(Display* display) {
    std::array<char, 32> keys{};
    XQueryKeymap(display, keys.data());
    return std::any_of(keys.begin(), keys.end(), [](char bits) { return bits != 0; });
}

// Needs a running X server (for example under xvfb-run); skipped without one.
TEST_F(DisplayEnvironment, TogglesOnALiveDisplayAndLeavesNoKeyDown) {
    if (saved_.value_or("").empty()) GTEST_SKIP() << "no X display";
    // A separate connection used only to look: key state belongs to the server, so keys pressed
    // over another connection show up here. The deleter closes it however the test ends.
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), &XCloseDisplay);
    ASSERT_TRUE(display);

    const NullResult result = toggle_screen_recording();
    EXPECT_TRUE(result.ok()) << result.error();
    EXPECT_FALSE(any_key_down(display.get()));

    struct Case {
        const char* key;
        std::string error;
    };
    // Two different failures: a name that is not known at all, and a known name that the current
    // layout has no key for. The second needs a server whose layout lacks that Thai key.
    const Case cases[] = {
        {"NoSuchKeyName", "unknown key name \"NoSuchKeyName\""},
        {"Thai_kokai", "key \"Thai_kokai\" has no keycode in the current keyboard layout"},
    };
    for (const Case& c : cases) {
        // Control_L is a valid first key and only the last key fails, so the check below would
        // catch a modifier that was pressed and left down.
        const NullResult missing = toggle_screen_recording({{"Control_L"}, c.key});
        ASSERT_FALSE(missing.ok()) << c.key;
        EXPECT_EQ(missing.error(), c.error);
        EXPECT_FALSE(any_key_down(display.get())) << c.key;
    }
}

}  // namespace
}  // namespace vestora::commands
