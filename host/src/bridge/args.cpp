/*
 * Decodes call arguments from JSON with simdjson's on-demand parser, which checks the text as it
 * is walked, so an error may surface only when a later field is reached. The ArgDecoder methods go
 * through open_object and share one parser and one buffer; each new parse ends the life of the
 * previous document, so results are copied out before a method returns. Rejected input comes back
 * as error text in the result. parse_call stands apart with its own parser: it splits a call into
 * a command and raw argument text, which the decoder can then parse.
 */
#include "bridge/args.hpp"

#include <limits>

namespace vestora::bridge {

namespace sj = simdjson::ondemand;

namespace {

std::string_view type_name(sj::json_type t) {
    switch (t) {
        case sj::json_type::array:
            return "an array";
        case sj::json_type::object:
            return "an object";
        case sj::json_type::number:
            return "a number";
        case sj::json_type::string:
            return "a string";
        case sj::json_type::boolean:
            return "a boolean";
        case sj::json_type::null:
            return "null";
    }
    return "an unknown value";
}

// Reads an integer in [min, max]; anything else gives the reason it is not
// one, or an empty reason when the JSON itself is malformed.
template <class Int>
std::variant<Int, std::string> read_int(sj::value v, int64_t min, uint64_t max) {
    // The limits must fit Int, or the casts at the end would lose bits; the callers here pass 0 to
    // 255 for uint8_t and the type's full range for int32_t.
    const std::string expected =
        "expected an integer between " + std::to_string(min) + " and " + std::to_string(max);
    sj::json_type t;
    // The empty reason is a signal: callers replace it with their malformed-JSON text, while any
    // other reason is wrapped by invalid_args.
    if (v.type().get(t) != simdjson::SUCCESS) return std::string();
    if (t != sj::json_type::number) return expected + ", found " + std::string(type_name(t));
    sj::number_type nt;
    if (v.get_number_type().get(nt) != simdjson::SUCCESS) return expected + ", found a number out of range";
    // The written form counts, not the value, so 1.0 is refused like 1.5. The raw token can carry
    // white space up to the next token, which is trimmed to keep the message tidy.
    if (nt == sj::number_type::floating_point_number) {
        std::string_view raw = v.raw_json_token();
        while (!raw.empty() &&
               (raw.back() == ' ' || raw.back() == '\n' || raw.back() == '\r' || raw.back() == '\t'))
            raw.remove_suffix(1);
        return expected + ", found the fractional number " + std::string(raw);
    }
    // simdjson reports this kind for values of 2^63 and above, which int64_t cannot hold; smaller
    // integers, positive ones included, take the signed path below.
    if (nt == sj::number_type::unsigned_integer) {
        uint64_t u = 0;
        if (v.get_uint64().get(u) != simdjson::SUCCESS) return expected + ", found a number out of range";
        if (u > max) return expected + ", found " + std::to_string(u);
        return static_cast<Int>(u);
    }
    int64_t i = 0;
    if (v.get_int64().get(i) != simdjson::SUCCESS) return expected + ", found a malformed number";
    // The sign test must come before the cast: with the int32_t limits, -1 would otherwise become
    // 2^64 - 1 and be refused as too large.
    if (i < min || (i >= 0 && static_cast<uint64_t>(i) > max))
        return expected + ", found " + std::to_string(i);
    return static_cast<Int>(i);
}

// True when nothing but white space follows the document's value.
bool consumed_all(sj::document& doc) {
    // Meaningful only after the top-level object has been walked to its end; before that, the
    // location still lies inside the object. At the end of the text simdjson answers
    // OUT_OF_BOUNDS, which here is the success case.
    const char* location = nullptr;
    return doc.current_location().get(location) == simdjson::OUT_OF_BOUNDS;
}

}  // namespace

std::string malformed_json(std::string_view command) {
    return "invalid args for command `" + std::string(command) + "`: malformed JSON";
}

std::string ArgDecoder::open_object(std::string_view command, std::string_view json,
                                    simdjson::ondemand::document& doc, simdjson::ondemand::object& obj) {
    // simdjson reads beyond the end of the text, hence the padded copy. It is a member because doc
    // and obj keep pointing into it after this method returns; assigning it again invalidates the
    // ones handed out before.
    buffer_ = simdjson::padded_string(json);
    if (parser_.iterate(buffer_).get(doc)) return malformed_json(command);
    if (auto error = doc.get_object().get(obj); error != simdjson::SUCCESS) {
        // A value of another kind, or an object cut short.
        if (error != simdjson::INCORRECT_TYPE) return malformed_json(command);
        return "invalid args for command `" + std::string(command) + "`: expected an object";
    }
    return {};
}

std::string invalid_args(std::string_view command, std::string_view key, std::string_view reason) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
           "`: " + std::string(reason);
}

std::string ArgDecoder::expect_no_args(std::string_view command, std::string_view json) {
    size_t first = json.find_first_not_of(" \t\r\n");
    // Absent or blank arguments and null are settled without the parser, which would report an
    // error for empty text.
    if (first == std::string_view::npos || json.substr(first, 4) == "null") return {};
    if (json[first] != '{')
        return "invalid args for command `" + std::string(command) + "`: expected an object";
    sj::document doc;
    sj::object obj;
    // The text is known to start with a brace, so a failure here can only mean broken JSON, not a
    // value of another kind.
    if (open_object(command, json, doc, obj).size()) return malformed_json(command);
    // The fields are ignored, but walking them finds errors and moves the parser to the closing
    // brace, which consumed_all relies on.
    for (auto field : obj) {
        if (field.error()) return malformed_json(command);
    }
    return consumed_all(doc) ? std::string() : malformed_json(command);
}

std::variant<JpegArgs, std::string> ArgDecoder::jpeg_args(std::string_view command, std::string_view json) {
    const std::string malformed = malformed_json(command);
    sj::document doc;
    sj::object obj;
    if (auto err = open_object(command, json, doc, obj); !err.empty()) return err;

    JpegArgs out;
    // Presence is tracked apart from the values because 0 is accepted for width, height and
    // quality, so a zero field does not show that its key was missing.
    bool have_pixels = false, have_width = false, have_height = false, have_quality = false;
    // Keys may come in any order and unknown ones are skipped. When a key repeats, the last value
    // wins; pixels is cleared for that reason.
    for (auto field_result : obj) {
        sj::field field;
        if (std::move(field_result).get(field)) return malformed;
        std::string_view key;
        if (field.unescaped_key().get(key)) return malformed;
        sj::value v = field.value();
        // Returns an empty text on success. The slot is 64 bits wide, but values above 4294967295
        // are refused.
        auto read_u32 = [&](uint64_t& slot, bool& seen) -> std::string {
            auto r = read_int<uint64_t>(v, 0, std::numeric_limits<uint32_t>::max());
            if (auto* err = std::get_if<std::string>(&r))
                return err->empty() ? malformed : invalid_args(command, key, *err);
            slot = std::get<uint64_t>(r);
            seen = true;
            return {};
        };
        std::string err;
        if (key == "pixels") {
            sj::array arr;
            sj::json_type t;
            if (v.type().get(t)) return malformed;
            if (t != sj::json_type::array)
                return invalid_args(
                    command, key,
                    "expected an array of integers between 0 and 255, found " + std::string(type_name(t)));
            if (v.get_array().get(arr)) return malformed;
            out.pixels.clear();
            // An estimate, not a limit: three characters per element suits two-digit values with a
            // comma. Single digits need more room, and the vector then grows.
            out.pixels.reserve(json.size() / 3);
            size_t index = 0;
            for (auto element : arr) {
                sj::value ev;
                if (element.get(ev)) return malformed;
                uint64_t byte = 0;
                // Fast path: a plain unsigned integer.
                if (ev.get_uint64().get(byte) == simdjson::SUCCESS && byte <= 255) {
                    out.pixels.push_back(static_cast<uint8_t>(byte));
                } else {
                    // Reads the same element again, this time to word the reason: 300 at index 4
                    // gives "element 4: expected an integer between 0 and 255, found 300".
                    auto r = read_int<uint8_t>(ev, 0, 255);
                    if (auto* e = std::get_if<std::string>(&r)) {
                        if (e->empty()) return malformed;
                        return invalid_args(command, key, "element " + std::to_string(index) + ": " + *e);
                    }
                    out.pixels.push_back(std::get<uint8_t>(r));
                }
                ++index;
            }
            have_pixels = true;
        } else if (key == "width") {
            err = read_u32(out.width, have_width);
        } else if (key == "height") {
            err = read_u32(out.height, have_height);
        } else if (key == "quality") {
            auto r = read_int<uint64_t>(v, 0, 255);
            if (auto* e = std::get_if<std::string>(&r))
                return e->empty() ? malformed : invalid_args(command, key, *e);
            out.quality = std::get<uint64_t>(r);
            have_quality = true;
        }
        // A lambda cannot return from the method, so errors from read_u32 leave here; the other
        // branches return theirs directly.
        if (!err.empty()) return err;
    }
    // Broken or trailing text is reported ahead of missing keys. Of several missing keys only the
    // first in this order is named, so "{}" complains about pixels.
    if (!consumed_all(doc)) return malformed;
    if (!have_pixels) return invalid_args(command, "pixels", "missing required key");
    if (!have_width) return invalid_args(command, "width", "missing required key");
    if (!have_height) return invalid_args(command, "height", "missing required key");
    if (!have_quality) return invalid_args(command, "quality", "missing required key");
    return out;
}

std::variant<int32_t, std::string> ArgDecoder::int32_arg(std::string_view command, std::string_view json,
                                                         std::string_view key) {
    const std::string malformed = malformed_json(command);
    sj::document doc;
    sj::object obj;
    if (auto err = open_object(command, json, doc, obj); !err.empty()) return err;
    sj::value v;
    auto found = obj.find_field_unordered(key);
    // Only a key that is really absent gets this text; other lookup errors mean the JSON broke
    // during the search.
    if (found.error() == simdjson::NO_SUCH_FIELD) return invalid_args(command, key, "missing required key");
    if (found.get(v)) return malformed;
    auto r = read_int<int32_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    if (auto* e = std::get_if<std::string>(&r))
        return e->empty() ? malformed : invalid_args(command, key, *e);
    return std::get<int32_t>(r);
}

// Returns a pair of texts because a variant of two strings could not be told apart by type. An
// empty value is valid, so success is judged by an empty error.
ArgDecoder::Text ArgDecoder::text_arg(std::string_view command, std::string_view json, std::string_view key) {
    const std::string malformed = malformed_json(command);
    sj::document doc;
    sj::object obj;
    if (auto err = open_object(command, json, doc, obj); !err.empty()) return {{}, err};
    sj::value v;
    auto found = obj.find_field_unordered(key);
    if (found.error() == simdjson::NO_SUCH_FIELD) return {{}, invalid_args(command, key, "missing required key")};
    if (found.get(v)) return {{}, malformed};
    sj::json_type t;
    if (v.type().get(t) != simdjson::SUCCESS) return {{}, malformed};
    if (t != sj::json_type::string)
        return {{}, invalid_args(command, key, "expected a string, found " + std::string(type_name(t)))};
    std::string_view text;
    if (v.get_string().get(text) != simdjson::SUCCESS) return {{}, malformed};
    // The view lies in the parser's own string storage, which the next parse reuses, so the text
    // is copied.
    return {std::string(text), {}};
}

std::variant<CallText, std::string> parse_call(std::string_view json) {
    simdjson::ondemand::parser parser;
    simdjson::padded_string buffer(json);
    simdjson::ondemand::document doc;
    simdjson::ondemand::object obj;
    if (parser.iterate(buffer).get(doc) || doc.get_object().get(obj))
        return std::string("malformed call: expected a JSON object {\"cmd\": …, \"args\": …}");
    CallText call;
    bool have_cmd = false;
    for (auto field_result : obj) {
        simdjson::ondemand::field field;
        std::string_view key;
        if (std::move(field_result).get(field) || field.unescaped_key().get(key))
            return std::string("malformed call: bad JSON");
        if (key == "cmd") {
            std::string_view cmd;
            if (field.value().get_string().get(cmd))
                return std::string("malformed call: `cmd` must be a string");
            call.command = cmd;
            have_cmd = true;
        } else if (key == "args") {
            // The arguments are kept as raw text and their kind is not judged here. An array or a
            // number is passed on, and open_object later refuses it with a message that names the
            // command.
            simdjson::ondemand::value v = field.value();
            simdjson::ondemand::json_type t;
            if (v.type().get(t)) return std::string("malformed call: bad JSON");
            std::string_view raw;
            if (t == simdjson::ondemand::json_type::object) {
                simdjson::ondemand::object o;
                if (v.get_object().get(o) || o.raw_json().get(raw))
                    return std::string("malformed call: bad JSON");
            } else if (t == simdjson::ondemand::json_type::array) {
                simdjson::ondemand::array a;
                if (v.get_array().get(a) || a.raw_json().get(raw))
                    return std::string("malformed call: bad JSON");
            } else {
                // A scalar has no closing bracket to find, so its token is taken as it stands;
                // null becomes the text "null", which expect_no_args accepts.
                raw = v.raw_json_token();
            }
            call.args_json = raw;
        }
    }
    if (!consumed_all(doc)) return std::string("malformed call: bad JSON");
    if (!have_cmd) return std::string("malformed call: missing `cmd`");
    // With an empty object in place of absent args, a command that needs a key reports that key as
    // missing; empty text would be reported as malformed JSON.
    if (call.args_json.empty()) call.args_json = "{}";
    return call;
}

}  // namespace vestora::bridge
