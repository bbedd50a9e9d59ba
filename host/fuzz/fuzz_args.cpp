// Feeds arbitrary text to the bridge's call and argument decoders: every
// input must give a decoded value or an error text, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bridge/args.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static vestora::bridge::ArgDecoder decoder;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)vestora::bridge::parse_call(text);
    (void)decoder.expect_no_args("get_machine_id", text);
    (void)decoder.int32_arg("process:exit", text, "code");
    auto jpeg = decoder.jpeg_args("compress_to_jpeg_base64", text);
    if (auto* args = std::get_if<vestora::bridge::JpegArgs>(&jpeg)) {
        // Decoded values are within the documented ranges.
        if (args->width > 0xFFFFFFFFu || args->height > 0xFFFFFFFFu || args->quality > 255) __builtin_trap();
    }
    return 0;
}
