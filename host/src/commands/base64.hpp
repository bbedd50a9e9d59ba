#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vestora::commands {

// Appends the standard base64 encoding of `bytes` (alphabet A–Z a–z 0–9 + /,
// "=" padding, no line breaks) to `out`.
void append_base64(std::string& out, std::span<const std::uint8_t> bytes);

}  // namespace vestora::commands
