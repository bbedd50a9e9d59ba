#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "commands/result.hpp"

namespace vestora::commands {

// Extracts the machine GUID from the standard output of
// `reg query HKLM\SOFTWARE\Microsoft\Cryptography /v MachineGuid`.
// The output is read as UTF-8 (invalid sequences become U+FFFD) and split into
// lines at LF, each losing one trailing CR. The first line containing
// "MachineGuid" is split at runs of Unicode white space and its last piece is
// returned — the GUID in the tool's usual "MachineGuid    REG_SZ    <guid>"
// line. Returns nullopt when no line contains "MachineGuid".
std::optional<std::string> parse_reg_machine_guid(std::string_view reg_stdout);

// The text the page receives when the registry output holds no MachineGuid line.
inline constexpr std::string_view kMachineGuidNotFound = "MachineGuid not found";

// Reads the machine identifier from the first of `candidates` that holds a
// non-empty value (surrounding white space removed). When none does, the error
// names every file tried with the reason it was rejected.
Result<std::string> get_machine_id(std::span<const std::filesystem::path> candidates);

// This Linux system's stable machine identifier: /etc/machine-id (systemd's),
// falling back to /var/lib/dbus/machine-id (kept on systems without systemd).
Result<std::string> get_machine_id();

}  // namespace vestora::commands
