// vestora-pack: packs the interface's static export into the sources of the
// embedded archive. Runs at build time; see host/cmake/archive.cmake.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string_view>

#include "archive/emit.hpp"
#include "archive/pack.hpp"

namespace {

constexpr const char* kUsage = "usage: vestora-pack --input EXPORT_FOLDER --output-dir GENERATED_FOLDER\n";

struct Arguments {
    std::filesystem::path input;
    std::filesystem::path output_dir;
};

// Reads flag and value pairs; a repeated flag keeps its last value, and an unknown one ends
// parsing with false.
bool parse_arguments(int argc, char** argv, Arguments& args) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view flag = argv[i];
        if (flag == "--input") {
            args.input = argv[i + 1];
        } else if (flag == "--output-dir") {
            args.output_dir = argv[i + 1];
        } else {
            return false;
        }
    }
    // argc counts the program name, so complete pairs make it odd: two pairs give 5, while a flag
    // left without a value gives 4 and is refused.
    return argc % 2 == 1 && !args.input.empty() && !args.output_dir.empty();
}

}  // namespace

int main(int argc, char** argv) {
    Arguments args;
    if (!parse_arguments(argc, argv, args)) {
        std::fputs(kUsage, stderr);
        // Status 2 marks wrong usage; a failure while packing or writing returns 1.
        return 2;
    }
    try {
        using namespace vestora::archive;
        // Constructing the archive throws on inconsistent tables, so it has to come before the
        // sources are written.
        const InMemoryArchive packed{pack(read_export_folder(args.input))};  // checks the tables
        write_generated_sources(packed.packed(), args.output_dir);
        std::size_t original = 0;
        // Sums decompressed sizes, to be printed beside the blob's compressed size.
        for (const auto& e : packed.archive().entries()) original += e.original_size;
        std::printf(
            "vestora-pack: %zu entries, %zu bytes, %zu compressed, %zu script hashes, %zu inline-script "
            "hashes\n",
            packed.archive().entries().size(), original, packed.packed().blob.size(),
            packed.packed().global_hashes.size(), packed.packed().page_hashes.size());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vestora-pack: %s\n", e.what());
        return 1;
    }
}
