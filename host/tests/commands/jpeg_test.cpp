/*
 * Tests encode_jpeg_rgb() and the command compress_to_jpeg_base64() built around the same JPEG
 * output. Small parsers split a produced file into marker segments, from which the tests read
 * tables, sampling factors and dimensions byte by byte. decode() hands the same bytes to libjpeg,
 * to show that a separate decoder accepts them and returns the expected picture. Command tests
 * strip the data URL prefix, undo the base64 and compare the file with the one encode_ok() gives
 * for the same pixels. The parsers and decode() report bad files as empty or absent results, so a
 * test asserts on these before it goes deeper.
 */
#include "commands/jpeg.hpp"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace vestora::commands {
namespace {

using Bytes = std::vector<std::uint8_t>;

// --- Reading the files back -------------------------------------------------

struct Segment {
    // The byte after 0xFF, such as 0xDB for a quantisation table segment.
    std::uint8_t marker;
    Bytes payload;  // without marker and length
};

// The segments from SOI up to and including SOS.
std::vector<Segment> header_segments(const Bytes& jpeg) {
    std::vector<Segment> segments;
    // Without the start marker nothing is parsed, so the caller gets an empty list rather than
    // segments found by chance.
    if (jpeg.size() < 2 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return segments;
    segments.push_back({0xD8, {}});
    std::size_t pos = 2;
    // Four bytes are the marker pair and the length pair, which must both be present before the
    // length can be read.
    while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF) {
        // The length is big-endian and counts its own two bytes but not the marker. A length of 67
        // therefore means 65 payload bytes from pos + 4, and the next marker at pos + 69.
        const std::size_t length = std::size_t{jpeg[pos + 2]} << 8 | jpeg[pos + 3];
        // A segment that runs past the end of the file is dropped whole, and the ones before it
        // are kept.
        if (pos + 2 + length > jpeg.size()) break;
        segments.push_back({jpeg[pos + 1], Bytes(jpeg.begin() + pos + 4, jpeg.begin() + pos + 2 + length)});
        // Entropy-coded data follows SOS without a length of its own, so walking on by lengths
        // would misread it.
        if (jpeg[pos + 1] == 0xDA) break;
        pos += 2 + length;
    }
    return segments;
}

std::vector<std::uint8_t> markers_of(const std::vector<Segment>& segments) {
    std::vector<std::uint8_t> markers;
    for (const Segment& s : segments) markers.push_back(s.marker);
    return markers;
}

std::vector<Segment> segments_with(const Bytes& jpeg, std::uint8_t marker) {
    std::vector<Segment> found;
    // The loop keeps the returned temporary vector alive to its end, so its elements can be moved
    // out instead of copied.
    for (Segment& s : header_segments(jpeg)) {
        if (s.marker == marker) found.push_back(std::move(s));
    }
    return found;
}

// Zigzag position → natural (row-major) position, ITU-T T.81 figure A.6.
constexpr std::array<int, 64> kZigzagToNatural = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

using QuantTable = std::array<unsigned, 64>;

// Quantisation tables by table id, in natural order (all 8-bit in a baseline file).
std::array<std::optional<QuantTable>, 4> quant_tables(const Bytes& jpeg) {
    // An id that the file never defines stays empty, which lets a test tell an absent table from
    // one with unexpected values.
    std::array<std::optional<QuantTable>, 4> tables;
    for (const Segment& dqt : segments_with(jpeg, 0xDB)) {
        // One segment may carry several tables, each an id byte followed by 64 values, so the step
        // is 65. This also works when every table has its own segment.
        for (std::size_t pos = 0; pos + 65 <= dqt.payload.size(); pos += 65) {
            EXPECT_EQ(dqt.payload[pos] >> 4, 0) << "16-bit table";
            QuantTable table;
            // The file stores values in zigzag order, while the expected tables are in rows. The
            // value at k = 2 lands at index 8, the start of the second row.
            for (int k = 0; k < 64; ++k) table[kZigzagToNatural[k]] = dqt.payload[pos + 1 + k];
            tables[dqt.payload[pos] & 0x0F] = table;
        }
    }
    return tables;
}

struct Sampling {
    int h;
    int v;
    bool operator==(const Sampling&) const = default;
};

// The two vectors run in the order of the components in the file, so index 0 is luma and 1 and 2
// are chroma in the files tested here.
struct FrameHeader {
    int precision;
    int height;
    int width;
    std::vector<Sampling> sampling;  // per component
    std::vector<int> quant_table;    // per component
};

FrameHeader frame_header(const Bytes& jpeg) {
    // 0xC0 is the baseline frame header. A progressive file would use 0xC2 and fail the count
    // below.
    const std::vector<Segment> sof = segments_with(jpeg, 0xC0);
    EXPECT_EQ(sof.size(), 1u);
    // EXPECT_EQ records a failure but does not leave the function, so the empty case has to return
    // before sof[0] is used.
    if (sof.empty()) return {};
    const Bytes& p = sof[0].payload;
    // The payload holds precision, then height before width as big-endian pairs, then the
    // component count in p[5].
    FrameHeader header{p[0], p[1] << 8 | p[2], p[3] << 8 | p[4], {}, {}};
    for (int c = 0; c < p[5]; ++c) {
        // Each component takes three bytes from p[6]: its id, the sampling factors and the table
        // id. A sampling byte of 0x22 splits into h = 2 and v = 2.
        header.sampling.push_back({p[7 + 3 * c] >> 4, p[7 + 3 * c] & 0x0F});
        header.quant_table.push_back(p[8 + 3 * c]);
    }
    return header;
}

struct Image {
    int width = 0;
    int height = 0;
    Bytes rgb;
};

// libjpeg only knows a pointer to the manager. The manager has to stay the first member, because
// the error handler casts that pointer back to the whole struct to reach the jump buffer.
struct DecodeTrap {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg's error_exit must not return to the library, and the standard handler ends the process.
// Jumping back into decode() turns a rejected file into a normal test failure.
[[noreturn]] void jump_on_decode_error(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<DecodeTrap*>(cinfo->err)->jump, 1);
}

// Decodes with libjpeg; nullopt when libjpeg rejects the file.
std::optional<Image> decode(const Bytes& jpeg) {
    Image image;
    DecodeTrap trap;
    // Zeroed so that jpeg_destroy_decompress() finds no memory manager to release if creation
    // itself fails.
    jpeg_decompress_struct cinfo{};
    // The error manager is set before jpeg_create_decompress(), since creation can already report
    // errors through it.
    cinfo.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = &jump_on_decode_error;
    // setjmp() returns 0 on the first pass. A decode error comes back here with 1, releases
    // libjpeg's memory and gives nullopt.
    if (setjmp(trap.jump) != 0) {
        jpeg_destroy_decompress(&cinfo);
        return std::nullopt;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
    jpeg_read_header(&cinfo, TRUE);
    // Reading the header fills in default output settings, and starting the decoder fixes them, so
    // the colour space can only be chosen between the two calls. RGB also guarantees the three
    // bytes per pixel used for the buffer.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    image.width = static_cast<int>(cinfo.output_width);
    image.height = static_cast<int>(cinfo.output_height);
    image.rgb.resize(std::size_t{cinfo.output_width} * cinfo.output_height * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Rows are packed without padding. jpeg_read_scanlines() advances output_scanline, which
        // moves the row pointer and ends the loop.
        JSAMPROW row = image.rgb.data() + std::size_t{cinfo.output_scanline} * cinfo.output_width * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return image;
}

// --- Making inputs ----------------------------------------------------------

// A gradient frame with some texture, so that every table entry matters.
Bytes gradient_rgb(int width, int height) {
    Bytes rgb;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The casts wrap at 256, which puts sharp jumps into the gradient: at y = 0, x = 36
            // gives 252 and x = 37 gives 3.
            rgb.push_back(static_cast<std::uint8_t>(x * 7 + y));
            rgb.push_back(static_cast<std::uint8_t>(y * 5 + (x ^ y)));
            rgb.push_back(static_cast<std::uint8_t>((x * y) & 0xFF));
        }
    }
    return rgb;
}

Bytes to_rgba(const Bytes& rgb, std::uint8_t alpha = 255) {
    Bytes rgba;
    // A trailing group of fewer than three bytes is left out.
    for (std::size_t i = 0; i + 3 <= rgb.size(); i += 3) {
        rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], alpha});
    }
    return rgba;
}

Bytes encode_ok(const Bytes& rgb, std::uint64_t width, std::uint64_t height, std::uint64_t quality) {
    // A failed encode is recorded as a test failure and yields an empty file, so the caller's own
    // checks still run. The error text is read only when the expectation fails.
    Result<Bytes> jpeg = encode_jpeg_rgb(rgb, width, height, quality);
    EXPECT_TRUE(jpeg.ok()) << jpeg.error();
    return jpeg.ok() ? std::move(jpeg).value() : Bytes{};
}

// --- Settings ---------------------------------------------------------------

// ITU-T T.81 Annex K, tables K.1 and K.2, natural order.
// clang-format off
constexpr QuantTable kAnnexKLuminance = {
     16,  11,  10,  16,  24,  40,  51,  61,
     12,  12,  14,  19,  26,  58,  60,  55,
     14,  13,  16,  24,  40,  57,  69,  56,
     14,  17,  22,  29,  51,  87,  80,  62,
     18,  22,  37,  56,  68, 109, 103,  77,
     24,  35,  55,  64,  81, 104, 113,  92,
     49,  64,  78,  87, 103, 121, 120, 101,
     72,  92,  95,  98, 112, 100, 103,  99};
// This table is symmetric about its diagonal, so swapped rows and columns would go unnoticed here.
// The luminance table is not symmetric and would show the mistake.
constexpr QuantTable kAnnexKChrominance = {
     17,  18,  24,  47,  99,  99,  99,  99,
     18,  21,  26,  66,  99,  99,  99,  99,
     24,  26,  56,  99,  99,  99,  99,  99,
     47,  66,  99,  99,  99,  99,  99,  99,
     99,  99,  99,  99,  99,  99,  99,  99,
     99,  99,  99,  99,  99,  99,  99,  99,
     99,  99,  99,  99,  99,  99,  99,  99,
     99,  99,  99,  99,  99,  99,  99,  99};
// clang-format on

QuantTable scaled(const QuantTable& base, unsigned scale) {
    QuantTable table;
    // Adding 50 rounds to the nearest whole number: 16 at 50 percent is 850 / 100 = 8. The clamp
    // keeps divisors between 1 and 255, so scale 0 gives all ones, and 16 at 5000 percent gives
    // 255 instead of 800.
    for (int i = 0; i < 64; ++i) table[i] = std::clamp((base[i] * scale + 50) / 100, 1u, 255u);
    return table;
}

TEST(EncodeJpeg, QuantisationTablesAreAnnexKScaledByQuality) {
    struct Case {
        std::uint64_t quality;
        unsigned scale;  // percent applied to the Annex K tables
    };
    // Below 50 the scale is 5000 / quality in whole numbers, so 49 gives 102. From 50 on it is 200
    // - 2 * quality, so 75 gives 50. Quality 0 counts as 1, and values above 100 count as 100.
    const Case cases[] = {{0, 5000}, {1, 5000}, {2, 2500}, {10, 500}, {49, 102}, {50, 100}, {51, 98},
                          {75, 50},  {89, 22},  {90, 20},  {99, 2},   {100, 0},  {101, 0},  {255, 0}};
    const Bytes rgb = gradient_rgb(16, 16);
    for (const Case& c : cases) {
        const auto tables = quant_tables(encode_ok(rgb, 16, 16, c.quality));
        // The tables are dereferenced below, so a missing one has to end the test here.
        ASSERT_TRUE(tables[0] && tables[1]) << "quality " << c.quality;
        EXPECT_EQ(*tables[0], scaled(kAnnexKLuminance, c.scale)) << "quality " << c.quality;
        EXPECT_EQ(*tables[1], scaled(kAnnexKChrominance, c.scale)) << "quality " << c.quality;
        // Two tables are enough because both chroma components share the second one.
        EXPECT_FALSE(tables[2] || tables[3]) << "quality " << c.quality;
    }
}

TEST(EncodeJpeg, QualityFiftyUsesTheAnnexKTablesUnchanged) {
    const auto tables = quant_tables(encode_ok(gradient_rgb(8, 8), 8, 8, 50));
    ASSERT_TRUE(tables[0] && tables[1]);
    EXPECT_EQ(*tables[0], kAnnexKLuminance);
    EXPECT_EQ(*tables[1], kAnnexKChrominance);
}

TEST(EncodeJpeg, ClampedQualitiesGiveIdenticalTables) {
    const Bytes rgb = gradient_rgb(16, 16);
    const auto dqt = [&](std::uint64_t quality) {
        return segments_with(encode_ok(rgb, 16, 16, quality), 0xDB).front().payload;
    };
    EXPECT_EQ(dqt(0), dqt(1));
    EXPECT_EQ(dqt(100), dqt(255));
    // At quality 99 the scale is 2: a base value of 121 gives 292 / 100 = 2, while values up to 74
    // still end at 1. Quality 100 gives ones throughout, so the larger entries tell the two apart.
    EXPECT_NE(dqt(99), dqt(100));
}

TEST(EncodeJpeg, ChromaIsSubsampledBelowQualityNinety) {
    struct Case {
        std::uint64_t quality;
        Sampling luma;
    };
    // 89 and 90 stand on either side of the switch, and 0 and 255 show that out-of-range qualities
    // fall on the expected side.
    const Case cases[] = {{0, {2, 2}},  {50, {2, 2}},  {89, {2, 2}},
                          {90, {1, 1}}, {100, {1, 1}}, {255, {1, 1}}};
    const Bytes rgb = gradient_rgb(16, 16);
    for (const Case& c : cases) {
        const FrameHeader header = frame_header(encode_ok(rgb, 16, 16, c.quality));
        // Sampling factors are relative to each other. Luma 2×2 beside chroma 1×1 halves the
        // chroma resolution in both directions, while 1×1 throughout keeps it full.
        const std::vector<Sampling> expected = {c.luma, {1, 1}, {1, 1}};
        EXPECT_EQ(header.sampling, expected) << "quality " << c.quality;
        EXPECT_EQ(header.quant_table, (std::vector{0, 1, 1})) << "quality " << c.quality;
        EXPECT_EQ(header.precision, 8);
    }
}

TEST(EncodeJpeg, WritesMarkersInTheFixedOrder) {
    // In order: start of image, JFIF header, frame header, two quantisation tables, four Huffman
    // tables and start of scan. Each table has a segment of its own, and the frame header comes
    // before the tables it refers to.
    const std::vector<std::uint8_t> expected = {0xD8, 0xE0, 0xC0, 0xDB, 0xDB, 0xC4, 0xC4, 0xC4, 0xC4, 0xDA};
    struct Case {
        int width;
        int height;
        std::uint64_t quality;
    };
    // None of these sizes is a multiple of the 8-pixel block, so the encoder has to fill up edge
    // blocks while the header still states the true size. The qualities cover both sampling modes.
    const Case cases[] = {{1, 1, 80}, {1, 1, 95}, {17, 9, 50}, {33, 65, 92}};
    for (const Case& c : cases) {
        const Bytes jpeg = encode_ok(gradient_rgb(c.width, c.height), c.width, c.height, c.quality);
        EXPECT_EQ(markers_of(header_segments(jpeg)), expected) << c.width << "x" << c.height;
        // On an empty file size() - 2 would wrap around, so the size is asserted before the last
        // two bytes are read.
        ASSERT_GE(jpeg.size(), 2u);
        // The end marker is checked by hand because header_segments() stops at the start of scan.
        EXPECT_EQ(jpeg[jpeg.size() - 2], 0xFF);
        EXPECT_EQ(jpeg.back(), 0xD9);
        const FrameHeader header = frame_header(jpeg);
        EXPECT_EQ(header.width, c.width);
        EXPECT_EQ(header.height, c.height);
    }
}

TEST(EncodeJpeg, JfifHeaderIsVersionOneTwoWithoutUnits) {
    const std::vector<Segment> app0 = segments_with(encode_ok(gradient_rgb(4, 4), 4, 4, 75), 0xE0);
    ASSERT_EQ(app0.size(), 1u);
    // The whole payload of 14 bytes is compared at once, so an additional or missing byte fails as
    // well as a wrong value.
    const Bytes expected = {'J', 'F', 'I', 'F', 0,  // identifier
                            1,   2,                 // version 1.02
                            0,                      // density unit: none (aspect ratio only)
                            0,   1,   0,   1,       // density 1 × 1
                            0,   0};                // no thumbnail
    EXPECT_EQ(app0[0].payload, expected);
}

TEST(EncodeJpeg, UsesTheAnnexKHuffmanTables) {
    // Class/id byte followed by the sixteen code-length counts of tables K.3–K.6;
    // optimised tables would have other counts.
    const std::vector<Bytes> expected = {{0x00, 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0},
                                         {0x10, 0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D},
                                         {0x01, 0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0},
                                         {0x11, 0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77}};
    std::vector<Bytes> counts;
    // The four segments are expected in the order DC luma, AC luma, DC chroma, AC chroma. The high
    // half of the first byte is the class and the low half the id, so 0x11 is AC table 1.
    for (const Segment& dht : segments_with(encode_ok(gradient_rgb(32, 32), 32, 32, 92), 0xC4)) {
        // The symbols start after these 17 bytes and are not compared.
        counts.emplace_back(dht.payload.begin(), dht.payload.begin() + 17);
    }
    EXPECT_EQ(counts, expected);
}

TEST(EncodeJpeg, OutputDecodesToTheRightSizeAndColours) {
    // Four flat quadrants: red, green, blue, white.
    const std::array<std::array<std::uint8_t, 3>, 4> colours = {
        {{230, 20, 20}, {20, 200, 40}, {30, 40, 220}, {250, 250, 250}}};
    // Each quadrant is 16×16 pixels, one full unit even with halved chroma, so no block mixes two
    // colours and the flat areas stay flat.
    const int size = 32;
    Bytes rgb;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // The comparisons act as 0 or 1: y = 20 and x = 5 give 1 * 2 + 0 = 2, the blue
            // quadrant at the lower left.
            const auto& colour = colours[(y >= size / 2) * 2 + (x >= size / 2)];
            rgb.insert(rgb.end(), colour.begin(), colour.end());
        }
    }
    struct Case {
        std::uint64_t quality;
        int tolerance;
    };
    // Coarser quantisation moves flat colours further from their input, so the tolerance grows as
    // the quality falls.
    const Case cases[] = {{95, 8}, {75, 16}, {30, 32}};
    for (const Case& c : cases) {
        const std::optional<Image> image = decode(encode_ok(rgb, size, size, c.quality));
        ASSERT_TRUE(image) << "quality " << c.quality;
        ASSERT_EQ(image->width, size);
        ASSERT_EQ(image->height, size);
        for (int q = 0; q < 4; ++q) {
            // Picks the middle of the quadrant: q = 3 gives x = 16 + 8 = 24, and the same for y.
            const int x = (q % 2) * size / 2 + size / 4;
            const int y = (q / 2) * size / 2 + size / 4;
            for (int channel = 0; channel < 3; ++channel) {
                const int got = image->rgb[(y * size + x) * 3 + channel];
                EXPECT_NEAR(got, colours[q][channel], c.tolerance)
                    << "quality " << c.quality << " quadrant " << q << " channel " << channel;
            }
        }
    }
}

TEST(EncodeJpeg, OddSizesDecodeToTheirSize) {
    // Covers a single pixel, single rows and columns, and sizes just below and above 16. The
    // qualities 80 and 92 run each size with and without chroma subsampling.
    const std::pair<int, int> sizes[] = {{1, 1}, {2, 1}, {1, 2}, {15, 17}, {333, 7}};
    for (const auto& [width, height] : sizes) {
        for (std::uint64_t quality : {80u, 92u}) {
            const std::optional<Image> image =
                decode(encode_ok(gradient_rgb(width, height), width, height, quality));
            ASSERT_TRUE(image) << width << "x" << height << " quality " << quality;
            EXPECT_EQ(image->width, width);
            EXPECT_EQ(image->height, height);
        }
    }
}

TEST(EncodeJpeg, NoisyFrameLargerThanTheFirstOutputBufferSurvives) {
    // Noise at quality 100 needs several bytes per pixel, so the output buffer
    // (half a byte per pixel to start with) has to grow a few times.
    const int width = 96;
    const int height = 64;
    Bytes rgb(std::size_t{width} * height * 3);
    // A fixed seed and wrapping 32-bit arithmetic give the same noise on each run and platform.
    // Bytes are taken from bit 16 up, since the low bits of such a generator repeat after short
    // periods.
    std::uint32_t state = 1;
    for (std::uint8_t& byte : rgb) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(state >> 16);
    }
    const Bytes jpeg = encode_ok(rgb, width, height, 100);
    // Half of the 18432 input bytes is 9216, three times the 3072 bytes that half a byte per pixel
    // comes to. A file this large cannot have fitted into the first buffer.
    EXPECT_GT(jpeg.size(), rgb.size() / 2);
    const std::optional<Image> image = decode(jpeg);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->rgb.size(), rgb.size());
    int worst = 0;
    // Both bytes are promoted to int before the subtraction, so negative differences come out
    // right.
    for (std::size_t i = 0; i < rgb.size(); ++i) worst = std::max(worst, std::abs(image->rgb[i] - rgb[i]));
    // At quality 100 the divisors are all 1 and chroma keeps its full resolution, which leaves
    // only small rounding errors even for noise. Data damaged while the buffer grew would exceed
    // this bound.
    EXPECT_LE(worst, 8);
}

TEST(EncodeJpeg, CountsEveryRgbByteInTheTooSmallError) {
    // Ten bytes are no whole number of pixels, yet the message reports 10, not 9. The need is 2 *
    // 2 * 3 = 12.
    const Result<Bytes> jpeg = encode_jpeg_rgb(Bytes(10, 0), 2, 2, 80);
    ASSERT_FALSE(jpeg.ok());
    EXPECT_EQ(jpeg.error(), "Image data too small for dimensions and color_type: 10 need at least 12");
}

TEST(EncodeJpeg, DimensionsWrapAtSixteenBits) {
    const Bytes rgb = gradient_rgb(3, 2);
    const Bytes expected = encode_ok(rgb, 3, 2, 80);
    // 65539 wraps to 3. The 18 bytes of a 3×2 frame are accepted, so the wrap must come before the
    // size check.
    EXPECT_EQ(encode_ok(rgb, 65536 + 3, 2, 80), expected);
    EXPECT_EQ(encode_ok(rgb, 3, (std::uint64_t{1} << 32) + 2, 80), expected);
}

// --- The command ------------------------------------------------------------

constexpr std::string_view kDataUrlPrefix = "data:image/jpeg;base64,";

Bytes from_base64(std::string_view text) {
    // Base64 text is longer than the data it encodes, so its length is enough room. The vector is
    // cut to the real size after decoding.
    Bytes bytes(text.size());
    std::size_t size = 0;
    EXPECT_EQ(sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &size, nullptr,
                                sodium_base64_VARIANT_ORIGINAL),
              0);
    bytes.resize(size);
    return bytes;
}

Result<std::string> compress(const Bytes& rgba, std::uint64_t width, std::uint64_t height,
                             std::uint64_t quality) {
    return compress_to_jpeg_base64(rgba.data(), rgba.size(), width, height, quality);
}

TEST(CompressToJpegBase64, TwoByOneImageIsADataUrlOfAJfifFile) {
    const Bytes rgba = {255, 0, 0, 255, 0, 0, 255, 255};
    const Result<std::string> url = compress(rgba, 2, 1, 80);
    ASSERT_TRUE(url.ok()) << url.error();
    // Asserted first because substr() throws when the text is shorter than the prefix.
    ASSERT_TRUE(url.value().starts_with(kDataUrlPrefix));
    const Bytes jpeg = from_base64(std::string_view(url.value()).substr(kDataUrlPrefix.size()));
    ASSERT_GE(jpeg.size(), 4u);
    EXPECT_EQ(Bytes(jpeg.begin(), jpeg.begin() + 4), (Bytes{0xFF, 0xD8, 0xFF, 0xE0}));
    // The same two pixels without alpha must give the same bytes, so the command adds nothing to
    // the file itself.
    EXPECT_EQ(jpeg, encode_ok({255, 0, 0, 0, 0, 255}, 2, 1, 80));
    const std::optional<Image> image = decode(jpeg);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->height, 1);
}

TEST(CompressToJpegBase64, IgnoresAlphaAndBytesAfterTheFrame) {
    const Bytes rgb = gradient_rgb(5, 3);
    const Result<std::string> expected = compress(to_rgba(rgb), 5, 3, 85);
    ASSERT_TRUE(expected.ok()) << expected.error();
    struct Case {
        const char* name;
        Bytes rgba;
    };
    // The extra data is three bytes here, less than one RGBA pixel, and two whole pixels plus one
    // byte in the next case. Neither may change the file for the 15 pixels of the frame.
    Bytes with_partial_group = to_rgba(rgb);
    with_partial_group.insert(with_partial_group.end(), {1, 2, 3});
    Bytes with_extra_pixels = to_rgba(rgb);
    with_extra_pixels.insert(with_extra_pixels.end(), {9, 9, 9, 9, 8, 8, 8, 8, 7});
    const Case cases[] = {
        {"transparent", to_rgba(rgb, 0)},
        {"trailing partial group", with_partial_group},
        {"extra pixels", with_extra_pixels},
    };
    for (const Case& c : cases) {
        const Result<std::string> url = compress(c.rgba, 5, 3, 85);
        ASSERT_TRUE(url.ok()) << c.name << ": " << url.error();
        EXPECT_EQ(url.value(), expected.value()) << c.name;
    }
}

TEST(CompressToJpegBase64, RejectsFramesTheEncoderCannotTake) {
    struct Case {
        const char* name;
        std::size_t rgba_size;
        std::uint64_t width;
        std::uint64_t height;
        std::string error;
    };
    // The cases also fix the order of the checks. Zero dimensions come first, after wrapping to 16
    // bits. The data size comes next, counted in whole pixels: 15 RGBA bytes make 3 pixels or 9
    // RGB bytes. The 65500 limit is last, as the largest dimensions wrap to 65535 each and still
    // report missing data. Their need of 65535 * 65535 * 3 does not fit in 32 bits.
    const Case cases[] = {
        {"width wraps to zero", 4, 65536, 1, "Failed to encode JPEG: Image dimensions must be non zero: 0x1"},
        {"height zero", 0, 7, 0, "Failed to encode JPEG: Image dimensions must be non zero: 7x0"},
        {"both zero", 16, 0, 0, "Failed to encode JPEG: Image dimensions must be non zero: 0x0"},
        {"one pixel short", 12, 2, 2,
         "Failed to encode JPEG: Image data too small for dimensions and color_type: 9 need at "
         "least 12"},
        {"partial group not counted", 15, 2, 2,
         "Failed to encode JPEG: Image data too small for dimensions and color_type: 9 need at "
         "least 12"},
        {"no pixels", 0, 1, 1,
         "Failed to encode JPEG: Image data too small for dimensions and color_type: 0 need at "
         "least 3"},
        {"largest dimensions", 8, 4294967295, 4294967295,
         "Failed to encode JPEG: Image data too small for dimensions and color_type: 6 need at "
         "least 12884508675"},
        {"wider than JPEG allows", 4 * 65501, 65501, 1,
         "Failed to encode JPEG: Maximum supported image dimension is 65500 pixels"},
    };
    for (const Case& c : cases) {
        const Bytes rgba(c.rgba_size, 128);
        const Result<std::string> url = compress(rgba, c.width, c.height, 80);
        ASSERT_FALSE(url.ok()) << c.name;
        EXPECT_EQ(url.error(), c.error) << c.name;
    }
}

TEST(CompressToJpegBase64, FullFrameMatchesTheRgbEncoderAndDecodes) {
    // 1080 is a multiple of 8 but not of 16, so at quality 80 the last column of subsampled units
    // is only half covered by the picture.
    const int width = 1080;
    const int height = 1920;
    const Bytes rgb = gradient_rgb(width, height);
    for (std::uint64_t quality : {80u, 92u}) {
        const Result<std::string> url = compress(to_rgba(rgb), width, height, quality);
        ASSERT_TRUE(url.ok()) << url.error();
        const Bytes jpeg = from_base64(std::string_view(url.value()).substr(kDataUrlPrefix.size()));
        EXPECT_EQ(jpeg, encode_ok(rgb, width, height, quality)) << "quality " << quality;
        const std::optional<Image> image = decode(jpeg);
        ASSERT_TRUE(image) << "quality " << quality;
        EXPECT_EQ(image->width, width);
        EXPECT_EQ(image->height, height);
    }
}

}  // namespace
}  // namespace vestora::commands
