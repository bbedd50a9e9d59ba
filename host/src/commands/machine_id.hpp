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

// The text the page receives when no machine identifier is found (the
// registry output holds no MachineGuid line, or no machine-id file holds a
// valid identifier).
inline constexpr std::string_view kMachineGuidNotFound = "MachineGuid not found";

// The identifier in a machine-id file's content: exactly 32 lower-case
// hexadecimal digits, optionally ended by one LF, and not all zeros. An empty
// file, "uninitialized" (a first boot not yet committed), a null id or any
// other text gives nullopt: such a value is shared by many machines.
std::optional<std::string> parse_machine_id(std::string_view content);

// The identifier from the first of `candidates` whose content is one (see
// parse_machine_id). When a file was read but none held an identifier, the
// error is kMachineGuidNotFound; when no file could be read, it is the
// operating-system errors, each naming its file.
Result<std::string> get_machine_id(std::span<const std::filesystem::path> candidates);

// This Linux system's stable machine identifier: /etc/machine-id (systemd's),
// falling back to /var/lib/dbus/machine-id (kept on systems without systemd).
Result<std::string> get_machine_id();

}  // namespace vestora::commands
