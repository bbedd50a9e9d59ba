/*
 * Looks up and unpacks entries of a read-only archive whose tables and data blob are held as
 * views. The constructor checks all tables once, and `find`, `read` and `script_hashes` then rely
 * on those bounds without checking again. All three go through `record`, which needs one hash and
 * one key comparison. The spans and hash views handed out point into the tables' memory, so that
 * memory must outlive the archive and its results.
 */
#include "archive/archive.hpp"

#include <brotli/decode.h>

#include <memory>
#include <string>

#include "archive/perfect_hash.hpp"

namespace vestora::archive {
namespace {

using DecoderPtr = std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)>;

// Decodes one whole brotli stream that must yield exactly `expected` bytes.
// The output buffer has one spare byte, so a longer stream shows as output
// left over rather than as a stall at the exact size.
Bytes decompress(std::string_view key, std::span<const std::uint8_t> data, std::uint64_t expected) {
    // The deleter frees the decoder on each of the throwing paths below too.
    DecoderPtr decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!decoder) throw ArchiveError("cannot create a brotli decoder");
    Bytes out(expected + 1);
    std::size_t available_in = data.size();
    const std::uint8_t* next_in = data.data();
    std::size_t available_out = out.size();
    std::uint8_t* next_out = out.data();
    // All the input is offered in one call, so a request for more input can only mean that the
    // stream is cut short.
    const auto result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out,
                                                      &next_out, nullptr);
    const std::string where = "corrupt archive entry " + std::string(key) + ": ";
    switch (result) {
        case BROTLI_DECODER_RESULT_SUCCESS:
            if (available_in != 0) throw ArchiveError(where + "data after the end of the stream");
            // With 100 bytes expected the buffer holds 101: an exact stream leaves 1, a 98-byte
            // one leaves 3 and a 101-byte one leaves 0, and both of the latter are refused here.
            // Anything longer ends in the case for more output.
            if (available_out != 1) throw ArchiveError(where + "not of its recorded size");
            // Drops the spare byte, so the caller gets exactly the recorded size.
            out.pop_back();
            return out;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
            throw ArchiveError(where + "longer than its recorded size");
        case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
            throw ArchiveError(where + "truncated stream");
        default:
            throw ArchiveError(where + BrotliDecoderErrorString(BrotliDecoderGetErrorCode(decoder.get())));
    }
}

}  // namespace

Archive::Archive(ArchiveTables tables) : tables_(tables) { validate(); }

void Archive::validate() const {
    // Two empty tables are a valid, empty archive. With only one filled, a lookup would index into
    // an empty table.
    if (tables_.slots.empty() != tables_.displacements.empty())
        throw ArchiveError("archive tables: slots and displacements must both be empty or both be filled");
    for (std::size_t i = 0; i < tables_.slots.size(); ++i) {
        const EntryRecord& e = tables_.slots[i];
        // Looks the key up as a caller would and compares addresses, not keys. A duplicate key is
        // caught this way, since its lookup can reach only one of the two slots.
        if (record(e.key) != &e)
            throw ArchiveError("archive tables: key " + std::string(e.key) + " is not at its hash slot");
        // Written as a subtraction after the offset check because offset + size could wrap around.
        // In a blob of 100 bytes, offset 40 allows a size up to 60, so 61 is refused.
        if (e.offset > tables_.blob.size() || e.size > tables_.blob.size() - e.offset)
            throw ArchiveError("archive tables: data of " + std::string(e.key) + " lies outside the blob");
        if (e.page_hashes_first > tables_.page_hashes.size() ||
            e.page_hashes_count > tables_.page_hashes.size() - e.page_hashes_first)
            throw ArchiveError("archive tables: script hashes of " + std::string(e.key) + " out of range");
    }
}

// The key's hash picks a bucket, the bucket's displacement serves as the seed, and both together
// give the one slot where the key can be.
const EntryRecord* Archive::record(std::string_view key) const noexcept {
    if (tables_.slots.empty()) return nullptr;
    const std::uint64_t h = perfect_hash::key_hash(key);
    const std::uint32_t seed =
        tables_.displacements[perfect_hash::bucket_of(h, tables_.displacements.size())];
    const EntryRecord& e = tables_.slots[perfect_hash::slot_of(h, seed, tables_.slots.size())];
    // An unknown key also lands on some slot, so only this comparison tells a hit from a miss.
    return e.key == key ? &e : nullptr;
}

// Gives the bytes as stored, still compressed, without copying; `read` is the one that unpacks.
std::optional<std::span<const std::uint8_t>> Archive::find(std::string_view key) const noexcept {
    const EntryRecord* e = record(key);
    if (!e) return std::nullopt;
    return tables_.blob.subspan(e->offset, e->size);
}

Bytes Archive::read(std::string_view key) const {
    const EntryRecord* e = record(key);
    // A missing key is an exception here, while `find` reports it as an empty optional.
    if (!e) throw ArchiveError("no archive entry " + std::string(key));
    return decompress(key, tables_.blob.subspan(e->offset, e->size), e->original_size);
}

// The global hashes come first, then the page's own. An unknown page still gets the global ones,
// and a hash present in both lists appears twice.
std::vector<std::string_view> Archive::script_hashes(std::string_view page_key) const {
    std::vector<std::string_view> out(tables_.global_hashes.begin(), tables_.global_hashes.end());
    if (const EntryRecord* e = record(page_key)) {
        const auto page = tables_.page_hashes.subspan(e->page_hashes_first, e->page_hashes_count);
        out.insert(out.end(), page.begin(), page.end());
    }
    return out;
}

}  // namespace vestora::archive
