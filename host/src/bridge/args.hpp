// Decoding of bridged call arguments. Arguments are one JSON object of named
// values; a missing key or a value of the wrong type rejects the call before
// any command runs, with a text naming the key, the command and the reason.
#pragma once

#include <simdjson.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vestora::bridge {

struct JpegArgs {
    std::vector<uint8_t> pixels;  // RGBA bytes as sent
    uint64_t width = 0;
    uint64_t height = 0;
    uint64_t quality = 0;
};

// One long-lived simdjson parser: large arguments (a camera frame is ~8 million
// numbers) decode in tens of milliseconds when its buffers are reused.
class ArgDecoder {
public:
    // Arguments of a command that takes none: absent, null or any object.
    std::string expect_no_args(std::string_view command, std::string_view json);
    std::variant<JpegArgs, std::string> jpeg_args(std::string_view command, std::string_view json);
    // An `int32` argument (process exit code and the like).
    std::variant<int32_t, std::string> int32_arg(std::string_view command, std::string_view json,
                                                 std::string_view key);
    // A text argument: its value, or the error text when `error` is set.
    struct Text {
        std::string value;
        std::string error;
    };
    Text text_arg(std::string_view command, std::string_view json, std::string_view key);

private:
    // Parses `json` into `doc` and its top-level object; an error text otherwise.
    std::string open_object(std::string_view command, std::string_view json,
                            simdjson::ondemand::document& doc, simdjson::ondemand::object& obj);

    simdjson::ondemand::parser parser_;
    simdjson::padded_string buffer_;
};

// Splits the tool form {"cmd": "...", "args": {...}} into its two parts.
struct CallText {
    std::string command;
    std::string args_json;
};
std::variant<CallText, std::string> parse_call(std::string_view json);

std::string invalid_args(std::string_view command, std::string_view key, std::string_view reason);
std::string malformed_json(std::string_view command);

}  // namespace vestora::bridge
