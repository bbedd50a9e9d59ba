// One kiosk per profile. Two kiosks on the same profile folder would share the
// web engine's storage, the sealed secrets and the camera; the second one to
// start is refused before it opens a window, and the first keeps running.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <variant>

namespace vestora::app {

// An exclusive lock (flock) on a file, held for the life of the object. The
// holder's process id is written into the file so that a refused start can
// name it. The descriptor is closed on exec, so neither the engine's helper
// processes nor a restarted image inherit the lock.
// Why the lock was not taken: another process holds it, or the file could
// not be made (a full disk, a read-only profile), with the text to show.
struct LockRefused {
    bool held_elsewhere = false;
    std::string message;
};

class InstanceLock {
public:
    // Takes the lock on `file`, creating its folder when missing.
    static std::variant<InstanceLock, LockRefused> acquire(const std::filesystem::path& file);

    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

private:
    explicit InstanceLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// The lock file of the kiosk with `identifier`: in its profile folder
// (`$XDG_DATA_HOME/<identifier>/`, or `~/.local/share/<identifier>/`).
std::filesystem::path instance_lock_file(std::string_view identifier);

// Exit code of a kiosk refused because another one runs on its profile.
inline constexpr int kAlreadyRunningExitCode = 3;

}  // namespace vestora::app
