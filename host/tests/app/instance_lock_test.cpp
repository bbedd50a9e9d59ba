/*
 * Exercises the lock that keeps a second kiosk from starting, on real files in a fresh temporary
 * folder per test. Acquiring gives either a lock object, which holds until it is destroyed, or a
 * refusal that says whether another holder or a file error was the cause. The tests cover both
 * kinds of refusal, release at scope end, and a child process that outlives the holder.
 */
#include "app/instance_lock.hpp"

#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

extern char** environ;

namespace vestora::app {
namespace {

namespace fs = std::filesystem;

class InstanceLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so it needs a writable string, which
        // afterwards holds the real folder name.
        std::string pattern = (fs::temp_directory_path() / "vestora-lock-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        // One test takes away write permission on the folder; without giving it back, remove_all
        // could not delete what is inside.
        fs::permissions(dir_, fs::perms::owner_all, ec);
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
};

TEST_F(InstanceLockTest, SecondHolderIsRefusedWithTheFirstsProcessUntilItLetsGo) {
    const fs::path file = dir_ / "profile" / "instance.lock";  // folder made on demand
    {
        auto first = InstanceLock::acquire(file);
        ASSERT_TRUE(std::holds_alternative<InstanceLock>(first));

        // Both attempts come from the same process, so the lock has to conflict between two
        // acquisitions and not just between processes. The refusal therefore names this test's own
        // process id.
        auto second = InstanceLock::acquire(file);
        ASSERT_TRUE(std::holds_alternative<LockRefused>(second));
        const auto& refused = std::get<LockRefused>(second);
        EXPECT_TRUE(refused.held_elsewhere);
        EXPECT_NE(refused.message.find("another kiosk is already running"), std::string::npos) << refused.message;
        EXPECT_NE(refused.message.find("process " + std::to_string(::getpid())), std::string::npos)
            << refused.message;
        EXPECT_NE(refused.message.find(file.string()), std::string::npos) << refused.message;

        // A moved lock is still held.
        InstanceLock moved = std::move(std::get<InstanceLock>(first));
        EXPECT_TRUE(std::holds_alternative<LockRefused>(InstanceLock::acquire(file)));
    }
    EXPECT_TRUE(std::holds_alternative<InstanceLock>(InstanceLock::acquire(file)));
}

// The engine's helper processes are started while the lock is held and may
// outlive the kiosk for a moment: they must not keep the next start out.
TEST_F(InstanceLockTest, ChildProcessesDoNotInheritTheLock) {
    const fs::path file = dir_ / "instance.lock";
    pid_t child = 0;
    {
        auto lock = InstanceLock::acquire(file);
        ASSERT_TRUE(std::holds_alternative<InstanceLock>(lock));
        char sleep_path[] = "/bin/sleep";
        char seconds[] = "30";
        char* argv[] = {sleep_path, seconds, nullptr};
        ASSERT_EQ(::posix_spawn(&child, sleep_path, nullptr, nullptr, argv, environ), 0);
    }
    // The result is stored first and checked last: the child must still be running during the
    // attempt, and it has to be killed and reaped even when the expectation fails.
    const bool free_again = std::holds_alternative<InstanceLock>(InstanceLock::acquire(file));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(free_again);
}

TEST_F(InstanceLockTest, AFileThatCannotBeMadeIsAFailureOfItsOwnNotAnotherInstance) {
    if (::geteuid() == 0) {
        // root writes anywhere: a regular file where the folder should be
        // stands in for the unwritable profile.
        std::ofstream(dir_ / "profile") << "not a folder";
    } else {
        // Without write permission on the parent, the "profile" folder cannot be created.
        fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    }
    auto result = InstanceLock::acquire(dir_ / "profile" / "instance.lock");
    ASSERT_TRUE(std::holds_alternative<LockRefused>(result));
    const auto& refused = std::get<LockRefused>(result);
    EXPECT_FALSE(refused.held_elsewhere);
    EXPECT_NE(refused.message.find((dir_ / "profile").string()), std::string::npos) << refused.message;
}

}  // namespace
}  // namespace vestora::app
