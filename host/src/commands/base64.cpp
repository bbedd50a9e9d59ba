#include "commands/base64.hpp"

namespace vestora::commands {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void write_quad(char* out, std::uint32_t bits24) {
    out[0] = kAlphabet[bits24 >> 18];
    out[1] = kAlphabet[(bits24 >> 12) & 0x3F];
    out[2] = kAlphabet[(bits24 >> 6) & 0x3F];
    out[3] = kAlphabet[bits24 & 0x3F];
}

}  // namespace

// Table-driven rather than libsodium's sodium_bin2base64: that one is
// constant-time, for secrets, and about ten times slower on the ~1 MB JPEG
// files this encodes.
void append_base64(std::string& out, std::span<const std::uint8_t> bytes) {
    const std::size_t start = out.size();
    out.resize(start + (bytes.size() + 2) / 3 * 4);
    char* dest = out.data() + start;
    const std::uint8_t* src = bytes.data();
    std::size_t left = bytes.size();
    for (; left >= 3; left -= 3, src += 3, dest += 4) {
        write_quad(dest, std::uint32_t{src[0]} << 16 | std::uint32_t{src[1]} << 8 | src[2]);
    }
    if (left == 0) return;
    // One or two bytes remain: encode them zero-padded, then mark the missing
    // bytes with "=".
    const std::uint32_t second = left == 2 ? std::uint32_t{src[1]} << 8 : 0;
    write_quad(dest, std::uint32_t{src[0]} << 16 | second);
    dest[3] = '=';
    if (left == 1) dest[2] = '=';
}

}  // namespace vestora::commands
