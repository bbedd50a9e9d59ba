// The privileged half of a packaged kiosk's update: installs the release the
// kiosk handed over in the spool folder (updater/package_handover.hpp), runs
// as root. The folder is writable by the kiosk's user, so nothing in it is
// trusted but what the release key's signature covers:
//   - the release and its signature are read once, without following links,
//     into memory (regular files, size-capped), and the signature is checked
//     against the configured key;
//   - the verified bytes are written to a folder of root's own, and every
//     later step (the package's name and version, the dependency check,
//     dpkg) reads that copy, so that the kiosk's user cannot swap the file
//     after the check;
//   - only the package vestora-kiosk is installed, only above the installed
//     version (dpkg --compare-versions), and only when the installed packages
//     meet its dependencies (apt-get's simulation installs nothing else and
//     removes nothing).
// Installing never removes the old version first: dpkg unpacks each new file
// beside the old one and renames it into place, so after a power cut the
// executable is whole (old or new), and the next hand-over completes an
// interrupted installation of the same version.
#pragma once

#include <filesystem>
#include <string>
#include <variant>

#include "core/status.hpp"

namespace vestora::update_helper {

// The package tools, by absolute path: the helper never searches PATH.
struct Tools {
    std::string dpkg = "/usr/bin/dpkg";
    std::string dpkg_deb = "/usr/bin/dpkg-deb";
    std::string dpkg_query = "/usr/bin/dpkg-query";
    std::string apt_get = "/usr/bin/apt-get";
    std::string systemctl = "/usr/bin/systemctl";
};

struct Options {
    std::filesystem::path spool;         // the hand-over folder
    std::string public_key;              // base64 of the minisign public-key file text (the build's)
    std::string public_key_file;         // else: that file's text itself
    std::filesystem::path work_dir;      // root's own folder for the verified copy (a private one is made in it)
    std::filesystem::path dpkg_root;     // empty: the system; else dpkg's --root (an isolated installation)
    std::string restart_unit;            // restarted after an installation; empty: none
    Tools tools;
};

struct Installed {
    std::string version;  // the version now installed
};

// Installs the handed-over release, or says why not (the text ends in
// "; nothing was installed" when nothing was). The hand-over's files are
// removed from the spool either way.
std::variant<Installed, std::string> install_handed_over(const Options& options);

// The whole run: the installation, the outcome file for the kiosk ("installed
// VERSION" / "refused: REASON"), a line on standard error, and the restart of
// the session. Returns the process's exit code (0 installed, 1 refused).
int run(const Options& options);

}  // namespace vestora::update_helper
