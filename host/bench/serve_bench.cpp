// Serving costs over a synthetic archive shaped like the interface export: a
// start page with inline scripts and a long global script-hash list, and one
// large media-like entry.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "archive/pack.hpp"
#include "archive/serve.hpp"

namespace {

using namespace vestora::archive;

// 8 * 2^20 = 8,388,608 bytes, also used for the throughput of the uncached run.
constexpr std::size_t kLargeEntryBytes = std::size_t{8} << 20;

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// 56 scripts (one global hash each), a start page with six inline scripts,
// and an 8 MiB entry of weakly compressible bytes.
PackedArchive synthetic_export() {
    std::vector<SourceFile> files;
    for (int i = 0; i < 56; ++i)
        files.push_back({"/_next/static/chunks/" + std::to_string(i) + ".js",
                         bytes_of("chunk" + std::to_string(i) + "()")});
    std::string page = "<!DOCTYPE html><html><head>";
    // The number makes each inline script's text different, so the six do not share one hash.
    for (int i = 0; i < 6; ++i) page += "<script>self.__next_f.push([" + std::to_string(i) + "])</script>";
    page += "</head><body>" + std::string(20000, 'x') + "</body></html>";
    files.push_back({"/index.html", bytes_of(page)});
    // A fixed seed keeps the packed archive, and so the timings, comparable between runs.
    std::mt19937 random(3);
    Bytes large(kLargeEntryBytes);
    // Values 0 to 63 carry six random bits in each byte, so compression can save about a quarter
    // at best and the decoder still has real work.
    for (auto& b : large) b = static_cast<std::uint8_t>(random() % 64);
    files.push_back({"/models/mediapipe/hand_landmarker.task", std::move(large)});
    return pack(std::move(files));
}

// Packed once, on first use, and kept until the process ends, so the servers built on it never
// outlast its data.
const InMemoryArchive& archive() {
    static const InMemoryArchive mem{synthetic_export()};
    return mem;
}

// Goes through the kiosk's own configuration builder, so the header work is done on a policy of
// realistic shape; the two addresses are only sample inputs.
vestora::ContentSecurityPolicy policy() {
    return vestora::make_app_config("https://api.example.test/graphql", "https://github.com").csp;
}

// The server is built outside the loop, so its construction is not part of the time per request.
void BM_StartPageWithPolicy(benchmark::State& state) {
    const PageServer server(archive().archive(), policy(), "vestora://app");
    for (auto _ : state) benchmark::DoNotOptimize(server.serve("vestora://app/"));
}
BENCHMARK(BM_StartPageWithPolicy)->Unit(benchmark::kMicrosecond);

void BM_LargestEntryCached(benchmark::State& state) {
    // Leaves the cache size at its default, and one server answers all iterations, so what it
    // keeps from the first request can serve the later ones.
    const PageServer server(archive().archive(), policy(), "vestora://app");
    for (auto _ : state) benchmark::DoNotOptimize(server.serve("/models/mediapipe/hand_landmarker.task"));
}
BENCHMARK(BM_LargestEntryCached)->Unit(benchmark::kMicrosecond);

void BM_LargestEntryUncached(benchmark::State& state) {
    const PageServer server(archive().archive(), policy(), "vestora://app", /*cache_bytes=*/0);
    for (auto _ : state) benchmark::DoNotOptimize(server.serve("/models/mediapipe/hand_landmarker.task"));
    // Counts the unpacked size per request, so the rate reads as bytes delivered, not as
    // compressed bytes read.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLargeEntryBytes));
}
BENCHMARK(BM_LargestEntryUncached)->Unit(benchmark::kMillisecond);

// Measures the hash lookup alone, without decompression. Chunk 42 is among the 56 packed ones, so
// this is the cost of a hit.
void BM_Lookup(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(archive().archive().find("/_next/static/chunks/42.js"));
}
BENCHMARK(BM_Lookup);

}  // namespace
