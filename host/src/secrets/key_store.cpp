/*
 * Finds, makes and keeps one secret key, in a private file or in the Secret Service keyring, with
 * a one-line record of which holds it. Key file and record are both written through
 * place_new_file, so neither replaces one that another process put there first. KeyringJob runs a
 * lookup on a detached thread and hands the answer back through mutex-guarded state, so a slow
 * keyring holds a caller no longer than its wait. Failed file and keyring steps come back as
 * KeyError values, while a libsodium that cannot start or a failed key allocation throws.
 */
#include "secrets/key_store.hpp"

#include <fcntl.h>
#include <libsecret/secret.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <stop_token>
#include <stdexcept>
#include <thread>
#include <utility>

namespace vestora::secrets {

namespace fs = std::filesystem;

namespace {

void ensure_sodium() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

std::string os_error(const std::string& what, int err) { return what + ": " + std::strerror(err); }

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Leaves -1 behind so the destructor does not close the same number again; by then it could
    // belong to another open file.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// Creates `dir` and any missing parents with mode 0700; an existing `dir` of
// this user loses its group and other permissions.
std::string make_private_dir(const fs::path& dir) {
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0) {
        if (errno != ENOENT) return os_error("cannot inspect the key folder " + dir.string(), errno);
        // The recursion ends at the first ancestor that exists. That one goes through the checks
        // below too, so it is also restricted when this user owns it.
        if (dir.has_parent_path() && dir.parent_path() != dir) {
            if (auto err = make_private_dir(dir.parent_path()); !err.empty()) return err;
        }
        // EEXIST means another process made the folder after the stat above; the second stat fills
        // st for the checks below either way.
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
            return os_error("cannot create the key folder " + dir.string(), errno);
        if (::stat(dir.c_str(), &st) != 0) return os_error("cannot inspect the key folder " + dir.string(), errno);
    }
    if (!S_ISDIR(st.st_mode)) return "the key folder " + dir.string() + " is not a folder";
    // Mode 0755 gives 0755 & 077 = 055 and is tightened; 0700 gives 0 and is left alone, as is a
    // folder of another owner.
    if (st.st_uid == ::geteuid() && (st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0)
        return os_error("cannot restrict the key folder " + dir.string(), errno);
    return {};
}

// A write may take only part of the bytes: with 8 to write and 5 accepted, the next round starts
// at offset 5 with 3 to go.
bool write_all(int fd, const unsigned char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Moves `from` to `to` unless `to` exists (then EEXIST).
int rename_no_replace(const fs::path& from, const fs::path& to) {
    // The flag makes the check and the move one atomic step; a separate test would let another
    // process create the file in between. Only an unsupported flag (EINVAL, ENOSYS) leads to the
    // fallback.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // File systems without RENAME_NOREPLACE: a hard link also refuses to replace.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
    return 0;
}

enum class Placed { Done, Existed, Failed };

// Writes `size` bytes to a new file at `path` (mode 0600) in the folder that
// already exists: a temporary file there, flushed and renamed into place
// without replacing anything. Existed when `path` was there; `error` says why
// on Failed.
Placed place_new_file(const fs::path& path, const unsigned char* bytes, std::size_t size, std::string& error) {
    const fs::path dir = path.parent_path();
    // The temporary file shares the target's folder because a rename or hard link cannot cross
    // file systems. For secret.key the template is .secret.key.XXXXXX, and mkstemp fills in the
    // last six characters in place.
    std::string temp = (dir / ("." + path.filename().string() + ".XXXXXX")).string();
    Fd fd(::mkstemp(temp.data()));  // mode 0600
    if (fd.get() < 0) {
        error = os_error("cannot create a file in " + dir.string(), errno);
        return Placed::Failed;
    }
    // The flush comes before the rename, so that a crash does not leave the final name on
    // incomplete content. The chain stops at the first failure, whose errno is saved before close
    // and unlink can overwrite it.
    const bool written = ::fchmod(fd.get(), 0600) == 0 && write_all(fd.get(), bytes, size) && ::fsync(fd.get()) == 0;
    const int write_errno = errno;
    // close is tested first so that it also runs after a failed write, and its own result counts
    // because it can report a delayed write error.
    if (::close(fd.release()) != 0 || !written) {
        ::unlink(temp.c_str());
        error = os_error("cannot write " + path.string(), written ? errno : write_errno);
        return Placed::Failed;
    }
    if (int err = rename_no_replace(temp, path); err != 0) {
        ::unlink(temp.c_str());
        if (err == EEXIST) return Placed::Existed;
        error = os_error("cannot put " + path.string() + " in place", err);
        return Placed::Failed;
    }
    // The new name is an entry in the folder, so the folder is flushed too. This is best effort:
    // the file is already in place, and a failure here is not reported.
    if (Fd dir_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); dir_fd.get() >= 0) ::fsync(dir_fd.get());
    return Placed::Done;
}

// --- keyring -------------------------------------------------------------

const SecretSchema* keyring_schema() {
    // Built once and kept for the life of the process, so the returned pointer stays valid. The
    // s{} zero-fills the attribute array, and the null name after the first entry ends the list.
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "com.vestora.kiosk.SecretKey";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0].name = "application";
        s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        return s;
    }();
    return &schema;
}

// Frees the error on scope exit. GLib wants the pointer null at the start of each call, so an
// error must be handled or cleared before err is passed on again.
struct GErrorOwner {
    GError* error = nullptr;
    ~GErrorOwner() { g_clear_error(&error); }
    std::string text() const { return error && error->message ? error->message : "unknown error"; }
};

// Whether a Secret Service runs on the session bus now. Never starts one (no
// bus autolaunch, no service activation).
bool secret_service_running(GCancellable* cancel) {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address == nullptr || *address == '\0') return false;
    GErrorOwner err;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, cancel, &err.error);
    if (bus == nullptr) return false;
    // NameHasOwner asks the bus daemon, not the service, which a direct call could start. A
    // timeout after 500 ms counts as not running.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 500,
        cancel, &err.error);
    g_object_unref(bus);
    if (reply == nullptr) return false;
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned;
}

// Blocks on D-Bus calls, which cancel can end early. NoKey tells the caller that it may keep a key
// elsewhere, so cases where the keyring might already hold one, such as a locked item or a failed
// search, are reported as KeyError instead.
KeyringLookup keyring_lookup(const std::string& keyring_id, bool create, GCancellable* cancel) {
    if (!secret_service_running(cancel)) return NoKey{};

    GErrorOwner err;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancel, &err.error);
    if (service == nullptr) return KeyError{"cannot open the system keyring: " + err.text()};
    GHashTable* attributes = secret_attributes_build(keyring_schema(), "application", keyring_id.c_str(), nullptr);

    // Without SECRET_SEARCH_UNLOCK: a locked item is reported, never prompted for.
    GList* items = secret_service_search_sync(
        service, keyring_schema(), attributes,
        static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS), cancel, &err.error);
    KeyringLookup answer = NoKey{};
    bool locked = false, wrong_size = false;
    if (err.error != nullptr) answer = KeyError{"cannot search the system keyring: " + err.text()};
    // The first item with a key of the right size wins, even when locked or wrongly sized ones
    // came before it. A search error set above skips the loop.
    for (GList* it = items; it != nullptr && std::holds_alternative<NoKey>(answer); it = it->next) {
        auto* item = SECRET_ITEM(it->data);
        if (secret_item_get_locked(item)) {
            locked = true;
            continue;
        }
        SecretValue* value = secret_item_get_secret(item);
        if (value == nullptr) continue;
        gsize size = 0;
        const gchar* bytes = secret_value_get(value, &size);
        if (size == kKeyBytes) {
            auto key = std::make_unique<LockedKey>();
            std::memcpy(key->data(), bytes, kKeyBytes);
            answer = std::move(key);
        } else {
            wrong_size = true;
        }
        secret_value_unref(value);
    }
    g_list_free_full(items, g_object_unref);

    if (std::holds_alternative<NoKey>(answer)) {
        // Locked is reported before wrong size, since a locked item may still be the right key.
        // Neither case stores a new key, even with create.
        if (locked) {
            answer = KeyError{"the system keyring holding the kiosk's key is locked"};
        } else if (wrong_size) {
            answer = KeyError{"the kiosk's key in the system keyring has the wrong size"};
        } else if (!create) {
            answer = KeyError{"the system keyring runs but does not hold the kiosk's key"};
        } else {
            // No key yet: store a new one in the default collection, if it is
            // there and unlocked (storing into a locked one would prompt).
            SecretCollection* collection = secret_collection_for_alias_sync(
                service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, cancel, &err.error);
            // A failed alias lookup is treated as having no default collection; the error is
            // cleared so that err can serve the create call below.
            g_clear_error(&err.error);
            if (collection != nullptr && !secret_collection_get_locked(collection)) {
                KeyPtr key = LockedKey::random();
                SecretValue* value =
                    secret_value_new(reinterpret_cast<const gchar*>(key->data()), kKeyBytes, "application/octet-stream");
                SecretItem* item = secret_item_create_sync(collection, keyring_schema(), attributes,
                                                           "Vestora AI Kiosk secret key", value,
                                                           SECRET_ITEM_CREATE_NONE, cancel, &err.error);
                secret_value_unref(value);
                // A refused store leaves the answer at NoKey and drops the new key, so a new key
                // is returned only once the keyring has accepted it.
                if (item != nullptr) {
                    g_object_unref(item);
                    answer = std::move(key);
                }
            }
            if (collection != nullptr) g_object_unref(collection);
        }
    }
    g_hash_table_unref(attributes);
    g_object_unref(service);
    return answer;
}

class SystemKeyring final : public Keyring {
public:
    KeyringLookup lookup(const std::string& keyring_id, bool create, std::stop_token stop) override {
        GCancellable* cancel = g_cancellable_new();
        KeyringLookup answer = NoKey{};
        {
            // Turns a stop request into a GLib cancellation, at once if the stop came earlier. The
            // inner scope matters: the callback's destructor waits for a callback running on
            // another thread, so cancel is not released while in use.
            std::stop_callback on_stop(stop, [cancel] { g_cancellable_cancel(cancel); });
            answer = keyring_lookup(keyring_id, create, cancel);
        }
        g_object_unref(cancel);
        return answer;
    }
};

}  // namespace

std::shared_ptr<Keyring> system_keyring() { return std::make_shared<SystemKeyring>(); }

// libsodium must be ready before sodium_malloc. Construction throws rather than leave bytes_ null,
// but the bytes are no key until random or a reader fills them.
LockedKey::LockedKey() {
    ensure_sodium();
    bytes_ = static_cast<unsigned char*>(sodium_malloc(kKeyBytes));
    if (bytes_ == nullptr) throw std::bad_alloc();
}

LockedKey::~LockedKey() { sodium_free(bytes_); }  // wipes before freeing

std::unique_ptr<LockedKey> LockedKey::random() {
    auto key = std::make_unique<LockedKey>();
    randombytes_buf(key->data(), kKeyBytes);
    return key;
}

KeyLookup read_key_file(const fs::path& path) {
    const std::string where = "the key file " + path.string();
    // O_NOFOLLOW covers the last part of the path only, and open then fails with ELOOP; links
    // among the folders are still followed.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0) {
        if (errno == ENOENT) return NoKey{};
        if (errno == ELOOP) return KeyError{where + " is a symbolic link; it is refused"};
        return KeyError{os_error("cannot open " + where, errno)};
    }
    struct stat st;
    // These checks use the descriptor and not the path, so the file checked is the file read, even
    // if the name is switched meanwhile.
    if (::fstat(fd.get(), &st) != 0) return KeyError{os_error("cannot inspect " + where, errno)};
    if (!S_ISREG(st.st_mode)) return KeyError{where + " is not a regular file; it is refused"};
    if (st.st_uid != ::geteuid()) return KeyError{where + " belongs to another user; it is refused"};
    // Mode 0640 gives 0640 & 077 = 040 and is refused; 0600 and 0400 give 0 and pass.
    if ((st.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return KeyError{where + " is open to other users (mode " + mode + "); it is refused until its mode is 0600"};
    }
    if (st.st_size != static_cast<off_t>(kKeyBytes))
        return KeyError{where + " has " + std::to_string(st.st_size) + " bytes instead of " +
                        std::to_string(kKeyBytes) + "; it is refused"};
    auto key = std::make_unique<LockedKey>();
    std::size_t got = 0;
    while (got < kKeyBytes) {
        const ssize_t n = ::read(fd.get(), key->data() + got, kKeyBytes - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return KeyError{os_error("cannot read " + where, errno)};
        if (n == 0) return KeyError{where + " ended early; it is refused"};
        got += static_cast<std::size_t>(n);
    }
    return key;
}

KeyLookup create_key_file(const fs::path& path) {
    if (auto err = make_private_dir(path.parent_path()); !err.empty()) return KeyError{err};
    KeyPtr key = LockedKey::random();
    std::string error;
    switch (place_new_file(path, key->data(), kKeyBytes, error)) {
    case Placed::Done:
        return key;
    case Placed::Existed:
        // Another instance made the key meanwhile: that one is the key.
        return read_key_file(path);
    case Placed::Failed:
        break;
    }
    return KeyError{error};
}

// Appends to the full name, so secret.key becomes secret.key.home; replace_extension would drop
// the .key.
fs::path key_home_record(const fs::path& key_file) {
    fs::path record = key_file;
    record += ".home";
    return record;
}

std::variant<KeyHome, NoKey, KeyError> read_key_home(const fs::path& record) {
    const std::string where = "the record of the key's home " + record.string();
    Fd fd(::open(record.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0) {
        if (errno == ENOENT) return NoKey{};
        return KeyError{os_error("cannot open " + where, errno)};
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) return KeyError{os_error("cannot inspect " + where, errno)};
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return KeyError{where + " is not a file of this user; it is refused"};
    // Twice the longest valid line (keyring and its newline, 8 bytes), so an overlong file shows
    // as a mismatch instead of being cut to a valid line. The newline is required.
    char text[16];
    std::size_t got = 0;
    while (got < sizeof text) {
        const ssize_t n = ::read(fd.get(), text + got, sizeof text - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return KeyError{os_error("cannot read " + where, errno)};
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    const std::string_view line(text, got);
    if (line == "file\n") return KeyHome::File;
    if (line == "keyring\n") return KeyHome::Keyring;
    return KeyError{where + " is damaged (it should be the line \"file\" or \"keyring\"); it is refused"};
}

// An existing record is not overwritten, since secrets may already be sealed with the key it
// points to. One that names the same home counts as success, so two instances that chose alike
// both go on.
std::optional<KeyError> write_key_home(const fs::path& record, KeyHome home) {
    if (auto err = make_private_dir(record.parent_path()); !err.empty()) return KeyError{err};
    const std::string_view line = home == KeyHome::File ? "file\n" : "keyring\n";
    std::string error;
    switch (place_new_file(record, reinterpret_cast<const unsigned char*>(line.data()), line.size(), error)) {
    case Placed::Done:
        return std::nullopt;
    case Placed::Existed: {
        auto recorded = read_key_home(record);
        if (auto* err = std::get_if<KeyError>(&recorded)) return *err;
        if (auto* kept = std::get_if<KeyHome>(&recorded); kept && *kept == home) return std::nullopt;
        return KeyError{"the record of the key's home " + record.string() + " changed meanwhile; try again"};
    }
    case Placed::Failed:
        break;
    }
    return KeyError{error};
}

// Held by a shared_ptr in both the job and the worker, so it outlives whichever ends first. The
// mutex guards done and answer. done stays true once the answer is taken, which lets wait_for tell
// a taken answer from a running lookup.
struct KeyringJob::Shared {
    std::mutex mutex;
    std::condition_variable_any changed;
    bool done = false;
    std::optional<KeyringLookup> answer;
    std::stop_source stop;
};

KeyringJob::KeyringJob(std::shared_ptr<Keyring> keyring, std::string keyring_id, bool create,
                       std::chrono::steady_clock::time_point until, std::chrono::milliseconds retry)
    : shared_(std::make_shared<Shared>()) {
    auto run = [shared = shared_, keyring = std::move(keyring), keyring_id = std::move(keyring_id), create, until,
                retry] {
        const std::stop_token stop = shared->stop.get_token();
        // Called without the mutex, so wait_for can still time out while the lookup blocks.
        KeyringLookup answer = keyring->lookup(keyring_id, create, stop);
        // No keyring yet: it may still be starting.
        while (std::holds_alternative<NoKey>(answer) && std::chrono::steady_clock::now() < until) {
            std::unique_lock lock(shared->mutex);
            // The last pause is cut to the time left: with retry at 250 ms and 100 ms to go, it
            // waits 100 ms and then makes a final try.
            const auto pause = std::min<std::chrono::steady_clock::duration>(retry, until - std::chrono::steady_clock::now());
            // The predicate is constantly false, so a notification alone does not end the pause;
            // the timeout or a stop request does.
            shared->changed.wait_for(lock, stop, pause, [] { return false; });
            if (stop.stop_requested()) break;
            lock.unlock();
            answer = keyring->lookup(keyring_id, create, stop);
        }
        std::lock_guard lock(shared->mutex);
        shared->answer = std::move(answer);
        shared->done = true;
        shared->changed.notify_all();
    };
    try {
        // Detached because joining in the destructor would hold the caller until a blocked lookup
        // returned. The worker uses only what run captured, not the job itself.
        std::thread(std::move(run)).detach();
    } catch (const std::system_error& e) {
        // No worker exists here, so no lock is needed; the first wait_for returns this as an
        // ordinary answer.
        shared_->answer = KeyError{std::string("cannot start the keyring lookup: ") + e.what()};
        shared_->done = true;
    }
}

KeyringJob::~KeyringJob() {
    // The stop ends a retry pause and, through the stop callback, cancels GLib calls in progress.
    // The worker then finishes on its own.
    shared_->stop.request_stop();
    shared_->changed.notify_all();
}

std::optional<KeyringLookup> KeyringJob::wait_for(std::chrono::milliseconds wait) {
    std::unique_lock lock(shared_->mutex);
    // A timeout leaves the lookup untouched, so the caller can wait again on the same job.
    if (!shared_->changed.wait_for(lock, wait, [&] { return shared_->done; })) return std::nullopt;
    if (!shared_->answer) return KeyError{"the keyring lookup's answer was already taken"};
    // The exchange empties the optional; a plain move would leave it engaged around a moved-from
    // key.
    return std::exchange(shared_->answer, std::nullopt);
}

bool forget_keyring_key(const std::string& keyring_id) {
    GErrorOwner err;
    // Uses the schema and attribute that keyring_lookup searches by, so both address the same
    // items. The final null ends the argument list.
    return secret_password_clear_sync(keyring_schema(), nullptr, &err.error, "application", keyring_id.c_str(),
                                      nullptr);
}

}  // namespace vestora::secrets
