#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "commands/result.hpp"

namespace vestora::commands {

// Encodes packed RGB rows (top to bottom, no padding) as a baseline JPEG/JFIF
// file with fixed, reproducible settings:
//   - width and height are cut to 16 bits (taken modulo 65536) first;
//   - quantisation: the ITU-T T.81 Annex K luminance and chrominance tables
//     scaled for min(quality, 100) (see quality_scale_factor in jpeg.cpp);
//   - 4:2:0 chroma subsampling when quality < 90 (the value as given), 4:4:4
//     otherwise; YCbCr, Annex K Huffman tables, no restart markers;
//   - markers SOI, APP0 (JFIF 1.02, density unit 0, 1×1), SOF0, DQT, DHT, SOS…EOI.
// Checks, in this order: fewer bytes than width × height × 3, then a zero
// dimension. Extra bytes are ignored. The error is the encoder's own text.
Result<std::vector<std::uint8_t>> encode_jpeg_rgb(std::span<const std::uint8_t> rgb, std::uint64_t width,
                                                  std::uint64_t height, std::uint64_t quality);

// The compress_to_jpeg_base64 command: encodes the RGB image made of the first
// three bytes (R, G, B) of each complete four-byte group of `rgba` (alpha and
// a trailing partial group are ignored) exactly as encode_jpeg_rgb would, and
// returns "data:image/jpeg;base64," followed by the base64 of the file, or
// "Failed to encode JPEG: " followed by the encoder's error. The pixels are
// read in place; no RGB copy of the frame is made.
Result<std::string> compress_to_jpeg_base64(const std::uint8_t* rgba, std::size_t length, std::uint64_t width,
                                            std::uint64_t height, std::uint64_t quality);

}  // namespace vestora::commands
