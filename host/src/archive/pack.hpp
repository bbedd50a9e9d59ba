// The packer: turns the interface's static export into archive tables, either
// for the build (see emit.hpp) or as an archive held in memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive.hpp"

namespace vestora::archive {

struct SourceFile {
    std::string key;  // "/" + path inside the export, forward slashes
    Bytes bytes;      // uncompressed contents
};

// Every regular file under `root`, keyed by "/" + its relative path with
// forward slashes, sorted by key. Throws ArchiveError when `root` is not a
// folder or a file name is not valid UTF-8.
std::vector<SourceFile> read_export_folder(const std::filesystem::path& root);

struct PackedEntry {
    std::string key;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t original_size = 0;
    std::uint32_t page_hashes_first = 0;
    std::uint32_t page_hashes_count = 0;
};

// The archive's tables, owned; the same layout as ArchiveTables.
struct PackedArchive {
    std::vector<PackedEntry> slots;
    std::vector<std::uint32_t> displacements;
    std::vector<std::string> global_hashes;  // one per .js file, by key
    std::vector<std::string> page_hashes;    // the .html pages' inline-script lists
    Bytes blob;                              // compressed data in key order
};

// Compresses and indexes `files` (in any order): brotli for every entry, a
// script hash for every .js file, the inline-script hashes of every .html
// page, and the perfect hash over the keys. The result depends only on the
// keys and contents. Throws ArchiveError for a key without a leading "/" or a
// repeated key.
PackedArchive pack(std::vector<SourceFile> files);

// Brotli quality for an entry: the best for small files, lower for large
// ones, and the fastest for media that is compressed already.
int compression_quality(const Bytes& bytes);

// A packed archive kept in memory with an Archive view over it (for tests,
// tools and benchmarks). Neither copyable nor movable: the view points into
// the tables.
class InMemoryArchive {
public:
    // Checks the tables as Archive does; throws ArchiveError.
    explicit InMemoryArchive(PackedArchive packed);
    InMemoryArchive(const InMemoryArchive&) = delete;
    InMemoryArchive& operator=(const InMemoryArchive&) = delete;

    const Archive& archive() const noexcept { return archive_; }
    const PackedArchive& packed() const noexcept { return packed_; }

private:
    ArchiveTables view();

    PackedArchive packed_;
    std::vector<EntryRecord> records_;
    std::vector<std::string_view> global_hashes_;
    std::vector<std::string_view> page_hashes_;
    Archive archive_;
};

}  // namespace vestora::archive
