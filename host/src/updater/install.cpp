/*
 * Recognises a release by its first bytes and prepares its installation, either by replacing a
 * file in one step or by building the command line of a Windows installer. A replacement is
 * written to a temporary file, flushed, given its mode and renamed, in that order, so the target
 * holds the old content or the new, never a part. The command lines are only composed here, not
 * run, and both pass their arguments through the same quoting.
 */
#include "updater/install.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vestora::updater {

// The size is compared first, so input shorter than a mark is never read past its end; empty input
// falls through to the last kind.
PackageKind detect_kind(std::span<const uint8_t> bytes) {
    auto starts = [&](std::string_view magic) {
        return bytes.size() >= magic.size() && std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
    };
    if (starts("PK")) return PackageKind::Zip;
    if (starts("MZ")) return PackageKind::WindowsSetup;
    // The literal is split because `E` is a hexadecimal digit and would be taken into the escape.
    if (starts("\x7f" "ELF")) return PackageKind::LinuxExecutable;
    if (starts("!<arch>\ndebian-binary")) return PackageKind::DebianPackage;
    return PackageKind::WindowsInstaller;
}

namespace {

// A write may take fewer bytes than given: if 4096 of 10000 go out, the next round offers the
// remaining 5904.
bool write_all(int fd, std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes = bytes.subspan(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

Status write_file_atomically(const std::filesystem::path& target, std::span<const uint8_t> bytes, mode_t mode,
                             std::string_view purpose) {
    // A bare file name has no parent path, and its folder is the current one.
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    // For `/opt/app/kiosk` this gives `/opt/app/.kiosk.update-XXXXXX`; `mkstemp` writes the real
    // ending into this same string, which the later steps use.
    std::string temp = (folder / ("." + target.filename().string() + ".update-XXXXXX")).string();
    auto fail = [&](std::string_view step, int err) {
        return Status::failure("cannot " + std::string(purpose) + " at " + target.string() + ": " +
                               std::string(step) + ": " + std::strerror(err));
    };

    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return fail("creating the new file", errno);
    auto abandon = [&](std::string_view step) {
        // Saved first, since closing and unlinking may overwrite it.
        const int err = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return fail(step, err);
    };
    if (!write_all(fd, bytes)) return abandon("writing the new file");
    // Without the flush, a power loss after the rename could leave the new name on incomplete
    // content.
    if (::fsync(fd) != 0) return abandon("flushing the new file");
    // `mkstemp` makes the file for its owner alone; `fchmod` sets the exact mode, untouched by the
    // umask.
    if (::fchmod(fd, mode) != 0) return abandon((mode & 0111) ? "making the new file executable" : "setting the new file's mode");
    // A failed close does not go through `abandon`, which would close the descriptor a second
    // time.
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return fail("closing the new file", err);
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return fail(mode & 0111 ? "replacing the executable" : "renaming the new file into place", err);
    }
    // The rename itself reaches the disk with the folder's entry.
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    // A folder that cannot be flushed is not reported, as the new file is already in place.
    return {};
}

Status replace_executable(const std::filesystem::path& target, std::span<const uint8_t> bytes) {
    if (target.empty() || !target.has_filename())
        return Status::failure("cannot install the update: the kiosk executable's path is unknown");
    return write_file_atomically(target, bytes, 0755, "install the update");
}

// Backslashes are counted until the next character shows whether they must be doubled. `C:\My Dir`
// keeps its single one inside the quotes, `a b\` becomes `"a b\\"`, and an empty argument becomes
// `""` so that it does not vanish.
std::string quote_windows_argument(std::string_view arg) {
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos) return std::string(arg);
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled and the quote escaped.
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out.push_back(c);
    }
    // Backslashes before the closing quote are doubled.
    out.append(backslashes * 2, '\\');
    out.push_back('"');
    return out;
}

namespace {

std::string joined_arguments(const std::vector<std::string>& args) {
    std::string out;
    for (const std::string& arg : args) {
        if (!out.empty()) out.push_back(' ');
        out += quote_windows_argument(arg);
    }
    return out;
}

}  // namespace

// `/ARGS` has to stay last, because the kiosk's own arguments follow it: `--x` and `a b` give
// `/ARGS --x "a b"`.
std::string nsis_parameters(const std::vector<std::string>& process_args) {
    std::string out = "/P /R /UPDATE /ARGS";
    if (!process_args.empty()) out += " " + joined_arguments(process_args);
    return out;
}

// The arguments are quoted twice, first each for itself and then as one property value: `a b`
// becomes `"a b"` and ends up as `LAUNCHAPPARGS="""a b"""`.
ShellLaunch msiexec_launch(std::string_view system_dir, std::string_view package_path,
                           const std::vector<std::string>& process_args) {
    std::string folder(system_dir);
    if (!folder.empty() && folder.back() != '\\') folder.push_back('\\');
    // Inside a property value a quote is written twice.
    std::string app_args;
    for (char c : joined_arguments(process_args)) {
        if (c == '"') app_args.push_back('"');
        app_args.push_back(c);
    }
    ShellLaunch launch;
    launch.file = folder + "msiexec.exe";
    launch.parameters = "/i " + quote_windows_argument(package_path) +
                        " /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"" + app_args + "\"";
    return launch;
}

}  // namespace vestora::updater
