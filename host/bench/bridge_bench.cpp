// The bridge's share of a camera-frame JPEG call: decoding the 8.3 million
// numbers of a 1080 x 1920 RGBA frame from the argument text, and the whole
// dispatch from argument text to data URL.
#include <benchmark/benchmark.h>

#include <string>

#include "bridge/bridge.hpp"
#include "shell/headless.hpp"

namespace {

// Writes each pixel as four decimal numbers and a comma after each. At most four characters go to
// a number ("255,"), hence the reserve of width * height * 4 * 4 plus 64 for the keys and sizes:
// 33,177,664 bytes for 1080 x 1920, enough to avoid regrowth. The fixed seed gives the same text
// in each run.
std::string frame_args(int width, int height) {
    std::string json = "{\"pixels\":[";
    json.reserve(static_cast<size_t>(width) * height * 4 * 4 + 64);
    uint32_t seed = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // A smooth picture with some noise, like a camera frame.
            seed = seed * 1664525u + 1013904223u;
            // The top four bits give noise from 0 to 15. The mask below wraps instead of clamping:
            // at x = 1079 of 1080 the ramp is 254, and with noise 15 the sum 269 becomes 13.
            const int noise = static_cast<int>(seed >> 28);
            const int rgb[3] = {(x * 255 / width + noise) & 255, (y * 255 / height + noise) & 255,
                                ((x + y) / 8) & 255};
            for (int c : rgb) {
                json += std::to_string(c);
                json += ',';
            }
            json += "255,";
        }
    }
    // The last pixel leaves a trailing comma, which JSON forbids, so it is turned into the closing
    // bracket. This needs at least one pixel.
    json.back() = ']';
    json +=
        ",\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) + ",\"quality\":80}";
    return json;
}

// Built on first use and handed out by reference, so the benchmarks share one text of many
// megabytes without copying it.
const std::string& frame() {
    static const std::string json = frame_args(1080, 1920);
    return json;
}

// The kiosk's bridge over a headless shell, called as the page would.
struct KioskBridge {
    vestora::AppConfig config = vestora::make_app_config("", "");
    vestora::shell::HeadlessShell shell;
    // Initialised from `config` and `shell`, so both must stay declared above it: members are
    // constructed in declaration order.
    vestora::bridge::Bridge bridge{
        config, vestora::bridge::PermissionCheck({vestora::bridge::kiosk_capability(config.origin)}), shell};
    // Carries the same origin as the capability given to the permission check.
    vestora::bridge::Sender page{"main", config.origin};
};

void BM_DecodeFrameArguments(benchmark::State& state) {
    vestora::bridge::ArgDecoder decoder;
    for (auto _ : state) {
        auto r = decoder.jpeg_args("compress_to_jpeg_base64", frame());
        benchmark::DoNotOptimize(r);
    }
    // Throughput counts the characters of the JSON text, not the 8,294,400 bytes of pixels they
    // describe.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame().size()));
}
BENCHMARK(BM_DecodeFrameArguments)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_JpegCallThroughBridge(benchmark::State& state) {
    KioskBridge k;
    for (auto _ : state) {
        auto reply = k.bridge.handle("compress_to_jpeg_base64", frame(), k.page);
        // A refused or failed call does less work, so its time must not pass for a result.
        if (!reply.ok) state.SkipWithError(reply.payload.c_str());
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(BM_JpegCallThroughBridge)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Takes the same path with a tiny argument text, which shows the cost of a call that does not grow
// with the frame.
void BM_TrivialCall(benchmark::State& state) {
    KioskBridge k;
    for (auto _ : state) benchmark::DoNotOptimize(k.bridge.handle("app:version", "{}", k.page));
}
BENCHMARK(BM_TrivialCall)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

namespace {

void BM_SplitToolCall(benchmark::State& state) {
    // Joined before the timed loop, so only the splitting of the call text is measured, without a
    // bridge or a command.
    static const std::string call = "{\"cmd\":\"compress_to_jpeg_base64\",\"args\":" + frame() + "}";
    for (auto _ : state) benchmark::DoNotOptimize(vestora::bridge::parse_call(call));
}
BENCHMARK(BM_SplitToolCall)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace
