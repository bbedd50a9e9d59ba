#include "commands/jpeg.hpp"

#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <memory>
#include <new>
#include <optional>

// libjpeg-turbo's extended input colour spaces let libjpeg read RGBA directly.
#ifndef JCS_EXTENSIONS
#error "libjpeg-turbo is required"
#endif

#include "commands/base64.hpp"

namespace vestora::commands {
namespace {

// ITU-T T.81 Annex K, tables K.1 (luminance) and K.2 (chrominance), in natural
// (row-major) order as jpeg_add_quant_table expects.
// clang-format off
constexpr std::array<unsigned int, 64> kLuminanceQuantisation = {
     16,  11,  10,  16,  24,  40,  51,  61,
     12,  12,  14,  19,  26,  58,  60,  55,
     14,  13,  16,  24,  40,  57,  69,  56,
     14,  17,  22,  29,  51,  87,  80,  62,
     18,  22,  37,  56,  68, 109, 103,  77,
     24,  35,  55,  64,  81, 104, 113,  92,
     49,  64,  78,  87, 103, 121, 120, 101,
     72,  92,  95,  98, 112, 100, 103,  99};
constexpr std::array<unsigned int, 64> kChrominanceQuantisation = {
     17,  18,  24,  47,  99,  99,  99,  99,
     18,  21,  26,  66,  99,  99,  99,  99,
     24,  26,  56,  99,  99,  99,  99,  99,
     47,  66,  99,  99,  99,  99,  99,  99,
     99,  99,  99,  99,  99,  99,  99,  99,
     99,  99,  99,  99,  99,  99,  99,  99,
     99,  99,  99,  99,  99,  99,  99,  99,
     99,  99,  99,  99,  99,  99,  99,  99};
// clang-format on

constexpr std::uint64_t kMaxQuality = 100;
// From this quality on, chroma keeps full resolution (4:4:4).
constexpr std::uint64_t kFullChromaQuality = 90;
// The encoder sees 16-bit dimensions; larger values wrap around.
constexpr std::uint64_t kDimensionModulus = 65536;
constexpr std::string_view kOutOfMemory = "Out of memory for the JPEG output";
// Smallest starting size of the output buffer.
constexpr std::size_t kMinimumOutputSize = 4096;

constexpr std::uint8_t kMarkerSof0 = 0xC0;
constexpr std::uint8_t kMarkerDqt = 0xDB;
constexpr std::uint8_t kMarkerSos = 0xDA;

// Pixels as libjpeg reads them: packed RGB rows, or RGBA rows whose fourth
// byte libjpeg skips (JCS_EXT_RGBX), which spares the command an RGB copy of
// the frame.
struct PixelInput {
    const std::uint8_t* data;
    std::size_t rgb_size;  // how many R, G and B bytes the input holds
    int bytes_per_pixel;
    J_COLOR_SPACE color_space;
};

struct FrameSettings {
    JDIMENSION width;
    JDIMENSION height;
    int quality;  // 0–100
    bool subsample_chroma;
};

FrameSettings frame_settings(std::uint64_t width, std::uint64_t height, std::uint64_t quality) {
    return {static_cast<JDIMENSION>(width % kDimensionModulus),
            static_cast<JDIMENSION>(height % kDimensionModulus),
            static_cast<int>(std::min(quality, kMaxQuality)), quality < kFullChromaQuality};
}

std::optional<std::string> check_frame(std::size_t rgb_size, const FrameSettings& frame) {
    const std::uint64_t required = std::uint64_t{frame.width} * frame.height * 3;
    if (rgb_size < required) {
        return "Image data too small for dimensions and color_type: " + std::to_string(rgb_size) +
               " need at least " + std::to_string(required);
    }
    if (frame.width == 0 || frame.height == 0) {
        return "Image dimensions must be non zero: " + std::to_string(frame.width) + "x" +
               std::to_string(frame.height);
    }
    return std::nullopt;
}

// Percentage applied to the Annex K tables: 200 − 2q from quality 50 up,
// 5000 / q below, and 5000 (as for quality 1) at quality 0. jpeg_add_quant_table
// then computes (entry × scale + 50) / 100 and, for baseline, clamps to 1–255.
int quality_scale_factor(int quality) {
    if (quality >= 50) return 200 - 2 * quality;
    return 5000 / std::max(quality, 1);
}

// The output buffer starts at half a byte per pixel (a camera frame at quality
// 92 needs about a third) and doubles whenever libjpeg fills it.
std::size_t initial_output_size(const FrameSettings& frame) {
    return std::max(kMinimumOutputSize, std::size_t{frame.width} * frame.height / 2);
}

// State libjpeg's callbacks reach through cinfo->client_data. libjpeg reports
// fatal errors by calling error_exit, which must not return; ours jumps back to
// the setjmp in run_libjpeg so that no error ends the process.
struct EncoderContext {
    std::jmp_buf on_error;
    std::array<char, JMSG_LENGTH_MAX> message{};
    std::vector<std::uint8_t> output;
};

// Works on jpeg_common_struct and jpeg_compress_struct alike.
template <class Info>
EncoderContext& context_of(Info* cinfo) {
    return *static_cast<EncoderContext*>(cinfo->client_data);
}

[[noreturn]] void abandon_encoding(EncoderContext& context, std::string_view message) {
    const std::size_t length = std::min(message.size(), context.message.size() - 1);
    std::copy_n(message.begin(), length, context.message.begin());
    context.message[length] = '\0';
    std::longjmp(context.on_error, 1);
}

[[noreturn]] void on_libjpeg_error(j_common_ptr cinfo) {
    EncoderContext& context = context_of(cinfo);
    (*cinfo->err->format_message)(cinfo, context.message.data());
    std::longjmp(context.on_error, 1);
}

// Destination manager writing into EncoderContext::output.
void start_output(j_compress_ptr cinfo) {
    std::vector<std::uint8_t>& output = context_of(cinfo).output;
    cinfo->dest->next_output_byte = output.data();
    cinfo->dest->free_in_buffer = output.size();
}

bool try_resize(std::vector<std::uint8_t>& bytes, std::size_t size) {
    try {
        bytes.resize(size);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

boolean grow_output(j_compress_ptr cinfo) {
    EncoderContext& context = context_of(cinfo);
    const std::size_t used = context.output.size();
    if (!try_resize(context.output, used * 2)) {
        abandon_encoding(context, kOutOfMemory);
    }
    cinfo->dest->next_output_byte = context.output.data() + used;
    cinfo->dest->free_in_buffer = context.output.size() - used;
    return TRUE;
}

void finish_output(j_compress_ptr cinfo) {
    std::vector<std::uint8_t>& output = context_of(cinfo).output;
    output.resize(output.size() - cinfo->dest->free_in_buffer);
}

void set_quantisation_tables(jpeg_compress_struct& cinfo, int quality) {
    const int scale = quality_scale_factor(quality);
    jpeg_add_quant_table(&cinfo, 0, kLuminanceQuantisation.data(), scale, TRUE);
    jpeg_add_quant_table(&cinfo, 1, kChrominanceQuantisation.data(), scale, TRUE);
}

void configure(jpeg_compress_struct& cinfo, const PixelInput& pixels, const FrameSettings& frame) {
    cinfo.image_width = frame.width;
    cinfo.image_height = frame.height;
    cinfo.input_components = pixels.bytes_per_pixel;
    cinfo.in_color_space = pixels.color_space;
    // YCbCr with 2×2 luma sampling, the Annex K Huffman tables, baseline.
    jpeg_set_defaults(&cinfo);
    cinfo.optimize_coding = FALSE;
    cinfo.restart_interval = 0;
    set_quantisation_tables(cinfo, frame.quality);
    if (!frame.subsample_chroma) {
        cinfo.comp_info[0].h_samp_factor = 1;
        cinfo.comp_info[0].v_samp_factor = 1;
    }
    cinfo.write_JFIF_header = TRUE;
    cinfo.JFIF_major_version = 1;
    cinfo.JFIF_minor_version = 2;
    cinfo.density_unit = 0;
    cinfo.X_density = 1;
    cinfo.Y_density = 1;
}

void write_rows(jpeg_compress_struct& cinfo, const PixelInput& pixels) {
    const std::size_t stride = std::size_t{cinfo.image_width} * pixels.bytes_per_pixel;
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg only reads through the row pointer despite its non-const type.
        JSAMPROW row = const_cast<JSAMPLE*>(pixels.data + cinfo.next_scanline * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
}

// Runs libjpeg over a frame that passed check_frame. libjpeg errors longjmp
// back here, so the frames between (libjpeg's and the callbacks above) hold no
// objects that need destruction.
Result<std::vector<std::uint8_t>> run_libjpeg(const PixelInput& pixels, const FrameSettings& frame) {
    EncoderContext context;
    if (!try_resize(context.output, initial_output_size(frame))) {
        return CommandError{std::string(kOutOfMemory)};
    }
    jpeg_error_mgr error_manager;
    jpeg_destination_mgr destination{};
    jpeg_compress_struct cinfo{};
    cinfo.err = jpeg_std_error(&error_manager);
    error_manager.error_exit = &on_libjpeg_error;
    cinfo.client_data = &context;
    // Releases libjpeg's memory on every exit, including after an error.
    const auto destroy = [](jpeg_compress_struct* c) { jpeg_destroy_compress(c); };
    const std::unique_ptr<jpeg_compress_struct, decltype(destroy)> guard(&cinfo, destroy);

    if (setjmp(context.on_error) != 0) return CommandError{context.message.data()};
    jpeg_create_compress(&cinfo);
    destination.init_destination = &start_output;
    destination.empty_output_buffer = &grow_output;
    destination.term_destination = &finish_output;
    cinfo.dest = &destination;
    configure(cinfo, pixels, frame);
    jpeg_start_compress(&cinfo, TRUE);
    write_rows(cinfo, pixels);
    jpeg_finish_compress(&cinfo);
    return std::move(context.output);
}

// libjpeg writes the quantisation tables before the frame header; our files
// carry SOF0 first, then DQT, then DHT. Moves the SOF0 segment in front of the
// first DQT segment; both lie in the header, before the first SOS.
void place_frame_header_before_tables(std::vector<std::uint8_t>& jpeg) {
    std::optional<std::size_t> first_dqt;
    std::size_t pos = 2;  // after SOI
    while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF && jpeg[pos + 1] != kMarkerSos) {
        const std::uint8_t marker = jpeg[pos + 1];
        const std::size_t end = pos + 2 + (std::size_t{jpeg[pos + 2]} << 8 | jpeg[pos + 3]);
        if (end > jpeg.size()) return;
        if (marker == kMarkerDqt && !first_dqt) first_dqt = pos;
        if (marker == kMarkerSof0) {
            if (first_dqt) std::rotate(jpeg.data() + *first_dqt, jpeg.data() + pos, jpeg.data() + end);
            return;
        }
        pos = end;
    }
}

Result<std::vector<std::uint8_t>> encode(const PixelInput& pixels, std::uint64_t width, std::uint64_t height,
                                         std::uint64_t quality) {
    const FrameSettings frame = frame_settings(width, height, quality);
    if (std::optional<std::string> error = check_frame(pixels.rgb_size, frame)) {
        return CommandError{std::move(*error)};
    }
    Result<std::vector<std::uint8_t>> jpeg = run_libjpeg(pixels, frame);
    if (jpeg.ok()) place_frame_header_before_tables(jpeg.value());
    return jpeg;
}

}  // namespace

Result<std::vector<std::uint8_t>> encode_jpeg_rgb(std::span<const std::uint8_t> rgb, std::uint64_t width,
                                                  std::uint64_t height, std::uint64_t quality) {
    return encode({rgb.data(), rgb.size(), 3, JCS_RGB}, width, height, quality);
}

Result<std::string> compress_to_jpeg_base64(const std::uint8_t* rgba, std::size_t length, std::uint64_t width,
                                            std::uint64_t height, std::uint64_t quality) {
    // Only complete four-byte groups count; libjpeg reads R, G and B of each
    // straight from the page's buffer.
    const PixelInput pixels{rgba, length / 4 * 3, 4, JCS_EXT_RGBX};
    const Result<std::vector<std::uint8_t>> jpeg = encode(pixels, width, height, quality);
    if (!jpeg.ok()) return CommandError{"Failed to encode JPEG: " + jpeg.error()};
    std::string url = "data:image/jpeg;base64,";
    append_base64(url, jpeg.value());
    return url;
}

}  // namespace vestora::commands
