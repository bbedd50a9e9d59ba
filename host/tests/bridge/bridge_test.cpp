/*
 * Sends commands through Bridge::handle and checks which ones run, which are refused and with what
 * text. The bridge looks up the command's name, checks the sender's frame, window and origin
 * against the granted capability, and only then answers itself or passes the operation to the
 * shell. A recording shell stands at the end of that path, so an empty call list proves that a
 * refusal came before any effect. The last tests cover the JSON text on either side: parse_call
 * for what comes in and Reply::envelope for what goes out.
 */
#include "bridge/bridge.hpp"

#include <gtest/gtest.h>

#include "shell/headless.hpp"

namespace vestora::bridge {
namespace {

// Records which shell operations reached the shell.
class RecordingShell final : public ShellHost {
public:
    Reply run(std::string_view op, std::string_view, ArgDecoder&) override {
        // Copies the name, as the view need not outlive the call.
        calls.emplace_back(op);
        return Reply::value("\"ran\"");
    }
    std::vector<std::string> calls;
};

class BridgeTest : public ::testing::Test {
protected:
    // The order of the members matters: config and shell are built before the bridge that is
    // constructed from them, and page takes its origin from config.
    AppConfig config = make_app_config("https://api.example.test/graphql", "");
    RecordingShell shell;
    Bridge bridge{config, PermissionCheck({kiosk_capability(config.origin)}), shell};
    Sender page{"main", config.origin};
};

TEST_F(BridgeTest, GrantedShellOperationsReachTheShell) {
    for (const char* op :
         {"window:inner_size", "window:primary_monitor", "window:is_fullscreen", "process:exit",
          "process:restart", "event:listen", "updater:check", "window:internal_toggle_maximize"}) {
        Reply r = bridge.handle(op, "{}", page);
        EXPECT_TRUE(r.ok) << op << ": " << r.payload;
    }
    // Eight operations and eight recorded calls: each one reached the shell exactly once.
    EXPECT_EQ(shell.calls.size(), 8u);
}

TEST_F(BridgeTest, RefusedOperationsNeverReachTheShell) {
    // These names are known but not granted, so the answer is "not allowed" with the operation's
    // name, not "not found".
    for (const char* op :
         {"window:set_fullscreen", "window:set_decorations", "window:set_size", "window:close",
          "window:destroy", "window:set_always_on_top", "window:hide", "webview:webview_close"}) {
        Reply r = bridge.handle(op, "{\"value\":true}", page);
        EXPECT_FALSE(r.ok) << op;
        EXPECT_NE(r.payload.find("not allowed"), std::string::npos) << r.payload;
        EXPECT_NE(r.payload.find(op), std::string::npos) << r.payload;
    }
    EXPECT_TRUE(shell.calls.empty());
}

TEST_F(BridgeTest, UnknownCommandsAreNotFoundAndChangeNothing) {
    // Names must match exactly: a trailing space, upper case or a bare "window:" prefix makes a
    // command unknown.
    for (const char* op : {"format_disk", "", "window:", "process", "get_machine_id ", "GET_MACHINE_ID"}) {
        Reply r = bridge.handle(op, "{}", page);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.payload, "command " + std::string(op) + " not found");
    }
    EXPECT_TRUE(shell.calls.empty());
}

TEST_F(BridgeTest, CallsFromAnotherWindowOrOriginAreRefused) {
    // Window and origin must both match. The first two senders get just one of them right, the
    // others fail on the origin at least.
    for (const Sender& s : {Sender{"main", "https://evil.example"}, Sender{"other", config.origin},
                            Sender{"", ""}, Sender{"main", "null"}}) {
        for (const char* op : {"get_machine_id", "process:exit", "app:version"}) {
            Reply r = bridge.handle(op, "{\"code\":0}", s);
            EXPECT_FALSE(r.ok) << op;
            EXPECT_NE(r.payload.find("no capability"), std::string::npos) << r.payload;
        }
    }
    EXPECT_TRUE(shell.calls.empty());
}

TEST_F(BridgeTest, CallsFromAnyFrameButTheMainOneAreRefusedBeforeTheyRun) {
    // Same window and origin as page, so the frame is the only thing that can cause the refusal.
    const Sender nested{"main", config.origin, Frame::Other};
    for (const char* op : {"get_machine_id", "toggle_game_bar_recording", "app:version", "process:exit",
                           "event:listen", "secret:unprotect", "window:inner_size"}) {
        Reply r = bridge.handle(op, "{\"code\":0,\"event\":\"e\"}", nested);
        EXPECT_FALSE(r.ok) << op;
        EXPECT_EQ(r.payload, std::string(op) +
                                 " not allowed: calls are taken only from the main frame of the kiosk page");
    }
    EXPECT_TRUE(shell.calls.empty());
    // Unknown names stay not found, wherever they come from.
    EXPECT_EQ(bridge.handle("no_such_command", "{}", nested).payload, "command no_such_command not found");
}

TEST_F(BridgeTest, AppFactsComeFromTheConfiguration) {
    // Payloads are JSON, so a string comes back with its quotes.
    EXPECT_EQ(bridge.handle("app:version", "{}", page).payload, "\"2.6.3\"");
    EXPECT_EQ(bridge.handle("app:name", "{}", page).payload, "\"Vestora AI Kiosk\"");
    EXPECT_EQ(bridge.handle("app:identifier", "{}", page).payload, "\"com.vestora.kiosk\"");
}

TEST_F(BridgeTest, ProgramCommandsRunThroughTheDispatcher) {
    Reply jpeg =
        bridge.handle("compress_to_jpeg_base64",
                      R"({"pixels":[255,0,0,255,0,0,255,255],"width":2,"height":1,"quality":80})", page);
    ASSERT_TRUE(jpeg.ok) << jpeg.payload;
    EXPECT_EQ(jpeg.payload.rfind("\"data:image/jpeg;base64,/9j/", 0), 0u) << jpeg.payload;

    Reply bad =
        bridge.handle("compress_to_jpeg_base64", R"({"pixels":[],"width":1,"height":1,"quality":-1})", page);
    // Quality -1 is stopped by the argument decoder, so this error has the "invalid args" form and
    // the encoder never runs.
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.payload,
              "invalid args `quality` for command `compress_to_jpeg_base64`: expected an integer between 0 "
              "and 255, "
              "found -1");

    Reply encoder =
        bridge.handle("compress_to_jpeg_base64", R"({"pixels":[],"width":1,"height":1,"quality":5})", page);
    // Quality 5 passes the decoder, but no pixel data for a 1 by 1 image makes the encoder fail,
    // and its own message is passed on.
    EXPECT_FALSE(encoder.ok);
    EXPECT_EQ(encoder.payload.rfind("Failed to encode JPEG: Image data too small", 0), 0u) << encoder.payload;
}

TEST(ReplyEnvelope, WireForms) {
    // A value is inserted as it stands and must already be JSON, with empty text becoming null. An
    // error is plain text and gets quoted and escaped.
    EXPECT_EQ(Reply::value("{\"a\":1}").envelope(), R"({"ok":true,"value":{"a":1}})");
    EXPECT_EQ(Reply::value("").envelope(), R"({"ok":true,"value":null})");
    EXPECT_EQ(Reply::error("bad \"x\"\n").envelope(), R"({"ok":false,"error":"bad \"x\"\n"})");
    // Invalid UTF-8 in an error text still gives valid JSON.
    EXPECT_EQ(Reply::error("\xff").envelope(), "{\"ok\":false,\"error\":\"\xEF\xBF\xBD\"}");
}

TEST(ParseCall, SplitsCommandAndArguments) {
    struct Case {
        const char* input;
        const char* cmd;
        const char* args;
    };
    // Missing arguments become "{}", while an explicit null stays "null". The arguments are handed
    // on as text, whatever their type, for the command's own decoder to judge. The order of the
    // two keys doesn't matter.
    for (Case c : {Case{R"({"cmd":"get_machine_id"})", "get_machine_id", "{}"},
                   Case{R"({"args":{"code":3},"cmd":"process:exit"})", "process:exit", R"({"code":3})"},
                   Case{R"( {"cmd":"x","args":[1,2]} )", "x", "[1,2]"},
                   Case{R"({"cmd":"x","args":null})", "x", "null"}}) {
        auto r = parse_call(c.input);
        ASSERT_TRUE(std::holds_alternative<CallText>(r)) << c.input << ": " << std::get<std::string>(r);
        EXPECT_EQ(std::get<CallText>(r).command, c.cmd);
        EXPECT_EQ(std::get<CallText>(r).args_json, c.args);
    }
    // Besides broken JSON, this covers a missing cmd, a cmd that isn't a string and text after the
    // object.
    for (const char* bad :
         {"", "[]", "{", R"({"args":{}})", R"({"cmd":5})", R"({"cmd":"x"} trailing)", "nul"}) {
        auto r = parse_call(bad);
        ASSERT_TRUE(std::holds_alternative<std::string>(r)) << bad;
        EXPECT_EQ(std::get<std::string>(r).rfind("malformed call", 0), 0u);
    }
}

}  // namespace
}  // namespace vestora::bridge
