// vestora-update-helper: installs a release that the packaged kiosk handed
// over (see helper.hpp). Started as root by vestora-update-helper.service
// when the kiosk writes its request into the spool folder.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "update_helper/helper.hpp"
#include "updater/package_handover.hpp"

// The release key compiled into the kiosk (VESTORA_UPDATE_PUBKEY in CMake).
#ifndef VESTORA_UPDATE_PUBKEY
#define VESTORA_UPDATE_PUBKEY ""
#endif

namespace {

constexpr const char* kUsage =
    "Usage: vestora-update-helper [OPTION]...\n"
    "Installs the signed vestora-kiosk release that the kiosk handed over in its\n"
    "spool folder, if its signature holds and its version is above the installed one,\n"
    "then restarts the kiosk session. Run as root (by vestora-update-helper.service).\n"
    "\n"
    "  --spool DIR             the hand-over folder (default /var/spool/vestora-kiosk-update)\n"
    "  --public-key-file FILE  the release key: a minisign public-key file, or the base64\n"
    "                          of one (default: the key built into the kiosk)\n"
    "  --work-dir DIR          where the verified copy is kept while installing (default /tmp)\n"
    "  --restart-unit UNIT     the systemd unit restarted after installing (default none)\n"
    "  --dpkg-root DIR         install into an isolated dpkg root instead of the system\n"
    "  --help                  show this text\n";

// Reads the whole file in binary mode, so line endings arrive unchanged. The result is returned
// even on failure; the caller has to look at ok first.
std::string read_text(const std::string& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    // A file that cannot be opened leaves the input stream failed and ok false. An empty file
    // marks only the output stream as failed, so ok is true with an empty text, which is why the
    // caller tests for that as well.
    ok = static_cast<bool>(in) || in.eof();
    return out.str();
}

}  // namespace

// Sets the defaults, lets the options replace them and hands over to run. Exit code 2 is kept for
// a bad command line or key file, apart from the 0 and 1 that run returns.
int main(int argc, char** argv) {
    vestora::update_helper::Options options;
    options.spool = vestora::updater::kPackageSpool;
    options.public_key = VESTORA_UPDATE_PUBKEY;
    options.work_dir = "/tmp";
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // Every option but --help takes a value, so one in last place is refused here, before argv
        // is read past its end: "--spool" alone has i = 1 and argc = 2.
        if (i + 1 >= argc || !arg.starts_with("--")) {
            std::fprintf(stderr, "vestora-update-helper: unknown or incomplete option: %s\n%s", argv[i], kUsage);
            return 2;
        }
        // Moves i on to the value, so the loop's own increment then lands on the next option.
        const std::string value = argv[++i];
        if (arg == "--spool") {
            options.spool = value;
        } else if (arg == "--public-key-file") {
            bool ok = false;
            std::string text = read_text(value, ok);
            // An unreadable key file ends the program instead of falling back to the built-in key.
            if (!ok || text.empty()) {
                std::fprintf(stderr, "vestora-update-helper: cannot read the key file %s\n", value.c_str());
                return 2;
            }
            // A minisign public-key file, or the build setting's base64 of one.
            if (text.starts_with("untrusted comment:")) options.public_key_file = std::move(text);
            else options.public_key = std::move(text);
        } else if (arg == "--work-dir") {
            options.work_dir = value;
        } else if (arg == "--restart-unit") {
            options.restart_unit = value;
        } else if (arg == "--dpkg-root") {
            options.dpkg_root = value;
        } else {
            // i already points at the value, so the option's name is one place back.
            std::fprintf(stderr, "vestora-update-helper: unknown option: %s\n%s", argv[i - 1], kUsage);
            return 2;
        }
    }
    return vestora::update_helper::run(options);
}
