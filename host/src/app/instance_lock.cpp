/*
 * Holds a per-profile lock as an open file descriptor: `acquire` opens the file, takes the lock
 * without waiting and then records its process id, and the returned object owns the descriptor
 * until it is moved from or destroyed. The kernel drops the lock with the descriptor, even after a
 * crash, so a leftover file blocks nobody. The file's text is only used to word a refusal; the
 * lock alone decides.
 */
#include "app/instance_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "secrets/secret_box.hpp"

namespace vestora::app {

namespace fs = std::filesystem;

namespace {

// Reads from offset 0 whatever the file position is, and strips the newline, so "4711\n" gives
// "4711". A failed read or an empty file, as when the holder has locked but not yet written, gives
// an empty string.
std::string holder_of(int fd) {
    char buffer[32] = {};
    const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    std::string pid(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
    return pid;
}

}  // namespace

std::variant<InstanceLock, LockRefused> InstanceLock::acquire(const fs::path& file) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) return LockRefused{false, "cannot create the profile folder " + file.parent_path().string() + ": " + ec.message()};
    // There is no O_TRUNC, since the file is opened before the lock is known to be free and a
    // refused start would erase the holder's id. O_NOFOLLOW makes the open fail when the file
    // itself is a symbolic link.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return LockRefused{false, "cannot open the instance lock " + file.string() + ": " + std::strerror(errno)};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved at once, because the calls below can overwrite errno.
        const int error = errno;
        LockRefused refused{error == EWOULDBLOCK, {}};
        if (refused.held_elsewhere) {
            const std::string pid = holder_of(fd);
            refused.message = "another kiosk is already running on this profile (" +
                      (pid.empty() ? std::string("process unknown") : "process " + pid) + ", lock " +
                      file.string() + "); this one exits and leaves it running";
        } else {
            refused.message = "cannot lock " + file.string() + ": " + std::strerror(error);
        }
        ::close(fd);
        return refused;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    // The process id is only a hint for a refused start: a full disk must not
    // keep the kiosk from running.
    if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
    }
    // From here the object owns the descriptor, and closing it is what releases the lock.
    return InstanceLock(fd);
}

// The source is left with -1, so its destructor does not close the descriptor and drop the lock.
InstanceLock::InstanceLock(InstanceLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
        // A lock already held is released before the other one is taken over.
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);
}

fs::path instance_lock_file(std::string_view identifier) {
    return secrets::default_key_file(identifier).parent_path() / "instance.lock";
}

}  // namespace vestora::app
