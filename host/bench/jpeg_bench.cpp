// Speed of the compress_to_jpeg_base64 command on a full portrait camera frame
// (1080 × 1920), against TurboJPEG's tjCompress2 on the same pixels with the
// same quality and chroma subsampling. After the runs, the ratio of the CPU-time
// medians (ours / TurboJPEG) is printed; the goal is at most 1.3.
// TurboJPEG runs with its default flags, i.e. its fast DCT; ours uses libjpeg's
// accurate integer DCT. On a busy machine, pass
// --benchmark_enable_random_interleaving=true so that load changes hit every
// benchmark alike.

#include <benchmark/benchmark.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands/jpeg.hpp"

namespace {

using vestora::commands::compress_to_jpeg_base64;
using vestora::commands::encode_jpeg_rgb;

constexpr int kWidth = 1080;
constexpr int kHeight = 1920;

std::uint8_t clamp_byte(double value) {
    return static_cast<std::uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, value))));
}

// A deterministic stand-in for a camera frame: a lit wall over a floor, a few
// soft-edged objects, fine fabric-like texture and sensor noise — not flat
// colour, so the entropy coder does realistic work.
std::vector<std::uint8_t> camera_like_rgba() {
    std::vector<std::uint8_t> rgba(std::size_t{kWidth} * kHeight * 4);
    std::uint32_t noise_state = 12345;
    const auto noise = [&] {
        noise_state = noise_state * 1664525u + 1013904223u;
        return static_cast<double>(noise_state >> 24) / 255.0 * 16.0 - 8.0;
    };
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const double fy = static_cast<double>(y) / kHeight;
            const double fx = static_cast<double>(x) / kWidth;
            const bool floor = fy > 0.7;
            double r = floor ? 120 - 40 * fy : 200 - 60 * fy + 20 * fx;
            double g = floor ? 90 - 30 * fy : 190 - 50 * fy;
            double b = floor ? 60 : 170 - 30 * fy - 20 * fx;
            // A face-sized disc and a shoulder-like ellipse with soft edges.
            const double face = std::hypot(fx - 0.5, (fy - 0.35) * 0.56) / 0.18;
            const double body = std::hypot((fx - 0.5) * 0.6, fy - 0.75) / 0.25;
            const double face_weight = std::fmax(0.0, std::fmin(1.0, (1.0 - face) * 8));
            const double body_weight = std::fmax(0.0, std::fmin(1.0, (1.0 - body) * 6));
            r += face_weight * (225 - r) + body_weight * (40 - r);
            g += face_weight * (180 - g) + body_weight * (70 - g);
            b += face_weight * (150 - b) + body_weight * (120 - b);
            const double texture =
                10 * std::sin(x * 0.9) * std::sin(y * 0.7) * body_weight + 6 * std::sin((x + 2 * y) * 0.05);
            std::uint8_t* pixel = &rgba[(std::size_t{static_cast<std::size_t>(y)} * kWidth + x) * 4];
            pixel[0] = clamp_byte(r + texture + noise());
            pixel[1] = clamp_byte(g + texture + noise());
            pixel[2] = clamp_byte(b + texture + noise());
            pixel[3] = 255;
        }
    }
    return rgba;
}

std::vector<std::uint8_t> rgb_of(const std::vector<std::uint8_t>& rgba) {
    std::vector<std::uint8_t> rgb;
    rgb.reserve(rgba.size() / 4 * 3);
    for (std::size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), &rgba[i], &rgba[i + 3]);
    return rgb;
}

const std::vector<std::uint8_t>& frame_rgba() {
    static const std::vector<std::uint8_t> frame = camera_like_rgba();
    return frame;
}

const std::vector<std::uint8_t>& frame_rgb() {
    static const std::vector<std::uint8_t> frame = rgb_of(frame_rgba());
    return frame;
}

// The same chroma rule as the command: 4:2:0 below quality 90, 4:4:4 from 90 on.
int turbo_subsampling(int quality) { return quality < 90 ? TJSAMP_420 : TJSAMP_444; }

void turbo_compress(benchmark::State& state, const std::vector<std::uint8_t>& pixels, int pixel_format) {
    const int quality = static_cast<int>(state.range(0));
    tjhandle handle = tjInitCompress();
    unsigned long size = 0;
    for (auto _ : state) {
        unsigned char* jpeg = nullptr;
        if (tjCompress2(handle, pixels.data(), kWidth, 0, kHeight, pixel_format, &jpeg, &size,
                        turbo_subsampling(quality), quality, 0) != 0) {
            state.SkipWithError(tjGetErrorStr2(handle));
        }
        tjFree(jpeg);
    }
    tjDestroy(handle);
    state.counters["jpeg_bytes"] = static_cast<double>(size);
}

void BM_TurboJpegRgb(benchmark::State& state) { turbo_compress(state, frame_rgb(), TJPF_RGB); }

void BM_TurboJpegRgba(benchmark::State& state) { turbo_compress(state, frame_rgba(), TJPF_RGBA); }

void BM_EncodeJpegRgb(benchmark::State& state) {
    const std::vector<std::uint8_t>& rgb = frame_rgb();
    std::size_t size = 0;
    for (auto _ : state) {
        const auto jpeg = encode_jpeg_rgb(rgb, kWidth, kHeight, state.range(0));
        if (!jpeg.ok()) state.SkipWithError(jpeg.error().c_str());
        size = jpeg.ok() ? jpeg.value().size() : 0;
    }
    state.counters["jpeg_bytes"] = static_cast<double>(size);
}

void BM_CompressToJpegBase64(benchmark::State& state) {
    const std::vector<std::uint8_t>& rgba = frame_rgba();
    std::size_t size = 0;
    for (auto _ : state) {
        const auto url = compress_to_jpeg_base64(rgba.data(), rgba.size(), kWidth, kHeight, state.range(0));
        if (!url.ok()) state.SkipWithError(url.error().c_str());
        size = url.ok() ? url.value().size() : 0;
    }
    state.counters["url_bytes"] = static_cast<double>(size);
}

void configure(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(92)->Arg(80)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_TurboJpegRgb)->Apply(configure);
BENCHMARK(BM_EncodeJpegRgb)->Apply(configure);
BENCHMARK(BM_TurboJpegRgba)->Apply(configure);
BENCHMARK(BM_CompressToJpegBase64)->Apply(configure);

// Console output plus, at the end, our median CPU time over TurboJPEG's for
// the encoder alone (RGB in) and for the whole command (RGBA in, data URL out).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.aggregate_name == "median") {
                medians_[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const char* quality : {"92", "80"}) {
            print_ratio("encode_jpeg_rgb / tjCompress2(RGB)", "BM_EncodeJpegRgb", "BM_TurboJpegRgb", quality);
            print_ratio("compress_to_jpeg_base64 / tjCompress2(RGBA)", "BM_CompressToJpegBase64",
                        "BM_TurboJpegRgba", quality);
        }
    }

private:
    void print_ratio(const char* label, const std::string& ours, const std::string& reference,
                     const std::string& quality) const {
        const auto a = medians_.find(ours + "/" + quality);
        const auto b = medians_.find(reference + "/" + quality);
        if (a == medians_.end() || b == medians_.end() || b->second == 0) return;
        std::printf("quality %s  %-45s median CPU ratio %.3f\n", quality.c_str(), label,
                    a->second / b->second);
    }

    std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Colour only on a terminal, so that logs stay readable.
    RatioReporter reporter(isatty(fileno(stdout)) ? RatioReporter::OO_Defaults : RatioReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
