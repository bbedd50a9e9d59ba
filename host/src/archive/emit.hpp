// Writes a packed archive as sources of the executable: the compressed data as
// one binary file, included by an assembly file into read-only data, and the
// tables as a C++ file that defines vestora::archive::embedded().
#pragma once

#include <filesystem>

#include "archive/pack.hpp"

namespace vestora::archive {

inline constexpr const char* kBlobFileName = "archive.bin";
inline constexpr const char* kTablesFileName = "archive_tables.cpp";
inline constexpr const char* kAssemblyFileName = "archive_blob.S";

// Writes the three files into `out_dir` (created if missing). The assembly
// names the blob without a folder: assemble it with `out_dir` on the include
// path. The output depends only on `packed`. Throws ArchiveError.
void write_generated_sources(const PackedArchive& packed, const std::filesystem::path& out_dir);

}  // namespace vestora::archive
