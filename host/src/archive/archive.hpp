// The read-only asset archive: the interface's static export, every file
// brotli-compressed, indexed by a perfect hash over its keys, together with
// the script-hash sources that pages need in their content security policy.
//
// The tables are plain constants: the build step (vestora-pack) generates them
// for the executable, and the packer library builds the same tables in memory.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace vestora::archive {

using Bytes = std::vector<std::uint8_t>;

// A serving or archive fault: a missing entry, corrupt data, broken tables.
class ArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One entry at its perfect-hash slot.
struct EntryRecord {
    std::string_view key;             // "/" + path inside the export
    std::uint64_t offset = 0;         // start of the compressed bytes in the blob
    std::uint64_t size = 0;           // compressed size
    std::uint64_t original_size = 0;  // decompressed size
    // The page's inline-script hash sources: a range of ArchiveTables::page_hashes.
    std::uint32_t page_hashes_first = 0;
    std::uint32_t page_hashes_count = 0;
};

// The archive's tables, borrowed: compiled-in constants or buffers owned by an
// InMemoryArchive.
struct ArchiveTables {
    std::span<const EntryRecord> slots;            // one entry per slot, no empty slot
    std::span<const std::uint32_t> displacements;  // per-bucket seed of the perfect hash
    std::span<const std::string_view> global_hashes;
    std::span<const std::string_view> page_hashes;
    std::span<const std::uint8_t> blob;  // all compressed data, concatenated
};

// Read-only view over archive tables. Lookups are constant-time and lock-free.
class Archive {
public:
    // Checks that the tables are consistent (every key found at its own slot,
    // every range inside its table); throws ArchiveError otherwise.
    explicit Archive(ArchiveTables tables);

    // The compressed bytes of `key`, or nothing.
    std::optional<std::span<const std::uint8_t>> find(std::string_view key) const noexcept;

    // The decompressed bytes of `key` in a new buffer. Throws ArchiveError when
    // the key is missing or its data does not decode to the recorded size.
    Bytes read(std::string_view key) const;

    // The global script-hash list followed by the page's own list (only the
    // global list for a key without a page list).
    std::vector<std::string_view> script_hashes(std::string_view page_key) const;

    // All entries, in slot order.
    std::span<const EntryRecord> entries() const noexcept { return tables_.slots; }

private:
    const EntryRecord* record(std::string_view key) const noexcept;
    void validate() const;

    ArchiveTables tables_;
};

// The archive packed from the interface export at build time; defined by the
// generated library vestora_archive_embedded.
const Archive& embedded();

}  // namespace vestora::archive
