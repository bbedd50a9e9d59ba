// Handing a verified release over: its kind by content, the in-place
// replacement of the kiosk executable (Linux), and the command lines of the
// Windows installers.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/status.hpp"

namespace vestora::updater {

enum class PackageKind {
    Zip,               // "PK": an archive holding the installer
    WindowsSetup,      // "MZ": the NSIS setup program
    LinuxExecutable,   // "\x7fELF": the kiosk executable itself
    DebianPackage,     // "!<arch>\ndebian-binary": the packaged kiosk's release
    WindowsInstaller,  // anything else: a Windows Installer package
};
PackageKind detect_kind(std::span<const uint8_t> bytes);

// Writes `bytes` next to `target` under a temporary name (same folder, so the
// rename stays on one file system), flushes it to disk, gives it `mode` and
// renames it over `target` in one step; a symbolic link at `target` is
// replaced, never followed. On failure `target` is untouched and the
// temporary file is removed. Failures read "cannot <purpose> at TARGET: STEP:
// REASON".
Status write_file_atomically(const std::filesystem::path& target, std::span<const uint8_t> bytes, mode_t mode,
                             std::string_view purpose);

// The in-place replacement of the kiosk executable: the above with mode 0755.
Status replace_executable(const std::filesystem::path& target, std::span<const uint8_t> bytes);

// One argument quoted for a Windows command line (CommandLineToArgvW rules).
std::string quote_windows_argument(std::string_view arg);

// Parameters of the NSIS setup program in passive mode: progress only, no
// questions, start the kiosk again when done, followed by the running
// process's own arguments.
std::string nsis_parameters(const std::vector<std::string>& process_args);

// The Windows Installer hand-off: msiexec.exe of the system folder with the
// package installed in passive mode.
struct ShellLaunch {
    std::string file;
    std::string parameters;
};
ShellLaunch msiexec_launch(std::string_view system_dir, std::string_view package_path,
                           const std::vector<std::string>& process_args);

}  // namespace vestora::updater
