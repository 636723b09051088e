// Which program a bus peer's process runs, and whether the system installed it: a copy, a link
// or a writable file anywhere another user could have put it is not believed.
//
// The tests run as root (here and in CI). A copy in a fresh folder of root's alone in /var/lib
// (root's, 755, like / itself, and on the system's own file system as /usr/bin is; /run may be
// a tmpfs mounted nosuid) stands for an installed program: only root could have put it there, as
// only root, through the package manager, puts a program into /usr/bin.
#include "ProcessProgram.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::freedesktop::installedProgramOf;
using platform::freedesktop::programOf;
using platform::freedesktop::runsInstalledProgram;

// Any small installed program that waits: it runs under the names the tests give it.
const fs::path waiting = "/usr/bin/sleep";

// A program run from a path for as long as the test holds it; the constructor returns once the
// child runs the program (not while it is still a copy of the test).
class Running {
public:
    explicit Running(const fs::path& program, const std::function<bool()>& beforeExec = {}) {
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) {
            error_ = errno;
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            if (!beforeExec || beforeExec()) {
                ::execl(program.c_str(), program.filename().c_str(), "60", nullptr);
            }
            const int failed = errno;
            (void)::write(ready[1], &failed, sizeof failed);
            ::_exit(127);
        }
        ::close(ready[1]);
        // The descriptor closes at the exec; the child's errno comes when it failed.
        if (pid_ < 0 || ::read(ready[0], &error_, sizeof error_) != 0) {
            error_ = error_ != 0 ? error_ : errno;
        }
        ::close(ready[0]);
    }
    ~Running() { stop(); }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

    [[nodiscard]] std::uint32_t pid() const { return static_cast<std::uint32_t>(pid_); }
    // Why it did not start ("" when it did).
    [[nodiscard]] std::string failure() const { return error_ != 0 ? std::strerror(error_) : ""; }
    void stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    int error_ = 0;
};

class InstalledProgram : public testing::Test {
protected:
    fs::path rootOnly = freshFolder("/var/lib"); // 700, in root's /var/lib: for /usr/bin
    fs::path temporary = freshFolder("/tmp");    // 700 too, but in the sticky, open /tmp

    void TearDown() override {
        for (const fs::path& folder : {rootOnly, temporary}) {
            if (!folder.empty()) {
                fs::remove_all(folder);
            }
        }
    }

    static fs::path freshFolder(const std::string& parent) {
        std::string folder = parent + "/orvel-program-XXXXXX";
        return ::mkdtemp(folder.data()) != nullptr ? fs::path(folder) : fs::path();
    }

    static fs::path copy(const fs::path& to, fs::perms perms = fs::perms(0755)) {
        fs::create_directories(to.parent_path());
        fs::copy_file(waiting, to);
        fs::permissions(to, perms);
        return to;
    }
};

TEST_F(InstalledProgram, IsBelievedOnlyWhereNoOneButRootCouldHavePutIt) {
    ASSERT_FALSE(rootOnly.empty());
    ASSERT_FALSE(temporary.empty());
    struct Case {
        const char* what;
        std::function<fs::path()> place; // the path the program runs from
        std::optional<std::string> installed;
    };
    const Case cases[] = {
        {"a program only root could have put there", [&] { return copy(rootOnly / "gnome-shell"); },
         "gnome-shell"},
        {"a copy in /tmp under the desktop's name", [&] { return copy(temporary / "gnome-shell"); },
         std::nullopt},
        {"a symbolic link named like the desktop, to an installed program",
         [&] {
             fs::create_symlink(waiting, rootOnly / "ksmserver");
             return rootOnly / "ksmserver";
         },
         fs::canonical(waiting).filename().string()},
        {"a file others may change",
         [&] { return copy(rootOnly / "kwin_wayland", fs::perms(0757)); }, std::nullopt},
        // Also root's group: on a file with an access list the group bits are its mask.
        {"a file its group may change",
         [&] { return copy(rootOnly / "kwin_wayland", fs::perms(0775)); }, std::nullopt},
        {"a file of another user",
         [&] {
             const fs::path program = copy(rootOnly / "kwin_wayland");
             EXPECT_EQ(::chown(program.c_str(), 1000, 1000), 0);
             return program;
         },
         std::nullopt},
        {"a folder others may change",
         [&] {
             fs::create_directory(rootOnly / "open");
             fs::permissions(rootOnly / "open", fs::perms(0777));
             return copy(rootOnly / "open/gnome-shell");
         },
         std::nullopt},
        {"a folder of another user",
         [&] {
             fs::create_directory(rootOnly / "home");
             EXPECT_EQ(::chown((rootOnly / "home").c_str(), 1000, 1000), 0);
             return copy(rootOnly / "home/gnome-shell");
         },
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path program = c.place();
        Running running(program);
        ASSERT_EQ(running.failure(), "");
        EXPECT_EQ(installedProgramOf(running.pid()), c.installed);
        // What it claims to be, wherever it lies.
        EXPECT_EQ(programOf(running.pid()), fs::canonical(program).filename().string());
        running.stop();
        fs::remove_all(rootOnly);
        fs::create_directory(rootOnly);
        fs::permissions(rootOnly, fs::perms(0700));
    }
}

TEST_F(InstalledProgram, RemovedWhileItRunsCountsOnlyWhenGoneEverywhere) {
    ASSERT_FALSE(rootOnly.empty());
    const fs::path updated = copy(rootOnly / "gnome-shell");
    Running shell(updated);
    ASSERT_EQ(shell.failure(), "");
    fs::remove(updated); // as a package update replaces it
    EXPECT_EQ(installedProgramOf(shell.pid()), "gnome-shell");

    // A second name of a file, run and taken away: the file itself is still another program.
    const fs::path other = copy(rootOnly / "other");
    fs::create_hard_link(other, rootOnly / "ksmserver");
    Running linked(rootOnly / "ksmserver");
    ASSERT_EQ(linked.failure(), "");
    fs::remove(rootOnly / "ksmserver");
    EXPECT_EQ(programOf(linked.pid()), "ksmserver");
    EXPECT_EQ(installedProgramOf(linked.pid()), std::nullopt);
}

// In a mount namespace of its own a process can run a file through folders that, here, hold
// another one: the path it shows is not where its file lies for us.
TEST_F(InstalledProgram, APathThatNamesAnotherFileHereIsNotBelieved) {
    ASSERT_FALSE(rootOnly.empty());
    const fs::path shown = copy(rootOnly / "bin/gnome-shell");
    copy(rootOnly / "elsewhere/gnome-shell");
    Running running(shown, [&] {
        return ::unshare(CLONE_NEWNS) == 0 &&
               ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               ::mount((rootOnly / "elsewhere").c_str(), (rootOnly / "bin").c_str(), nullptr,
                       MS_BIND, nullptr) == 0;
    });
    ASSERT_EQ(running.failure(), "");
    EXPECT_EQ(programOf(running.pid()), "gnome-shell");
    EXPECT_EQ(installedProgramOf(running.pid()), std::nullopt);
}

// A file system mounted here, in this test's own mount namespace; let go with the test.
class Mounted {
public:
    Mounted(const fs::path& at, unsigned long flags) : at_(at) {
        fs::create_directories(at);
        mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", flags, "mode=755") == 0;
    }
    ~Mounted() {
        if (mounted_) {
            ::umount2(at_.c_str(), MNT_DETACH);
        }
    }
    Mounted(const Mounted&) = delete;
    Mounted& operator=(const Mounted&) = delete;
    [[nodiscard]] bool mounted() const { return mounted_; }

private:
    fs::path at_;
    bool mounted_ = false;
};

// A user can mount a file system of their own making whose files are all root's (a disk image
// through udisks, FUSE): it is mounted nosuid, as the system's own never is.
TEST_F(InstalledProgram, AFileSystemMountedNosuidIsNotBelieved) {
    ASSERT_FALSE(rootOnly.empty());
    ASSERT_EQ(::unshare(CLONE_NEWNS), 0) << std::strerror(errno);
    ASSERT_EQ(::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
    for (const bool nosuid : {true, false}) {
        SCOPED_TRACE(nosuid ? "nosuid" : "set-user-id allowed");
        const fs::path folder = rootOnly / (nosuid ? "image" : "system");
        const Mounted mount(folder, nosuid ? MS_NOSUID | MS_NODEV : 0);
        ASSERT_TRUE(mount.mounted()) << std::strerror(errno);
        Running shell(copy(folder / "gnome-shell"));
        ASSERT_EQ(shell.failure(), "");
        EXPECT_EQ(installedProgramOf(shell.pid()),
                  nosuid ? std::nullopt : std::optional<std::string>("gnome-shell"));
    }
}

TEST_F(InstalledProgram, OneOfTheNamesAndAProcessThatIsGone) {
    ASSERT_FALSE(rootOnly.empty());
    Running kwin(copy(rootOnly / "kwin_wayland"));
    ASSERT_EQ(kwin.failure(), "");
    const std::uint32_t pid = kwin.pid();
    EXPECT_TRUE(runsInstalledProgram(pid, {"kwin_wayland", "kwin_x11"}));
    EXPECT_FALSE(runsInstalledProgram(pid, {"gnome-shell"}));
    EXPECT_FALSE(runsInstalledProgram(pid, {}));
    kwin.stop();
    EXPECT_EQ(installedProgramOf(pid), std::nullopt);
    EXPECT_FALSE(runsInstalledProgram(pid, {"kwin_wayland"}));
}

} // namespace

// The parent as the kernel tells it, also where the process's name holds ")" and spaces, which
// /proc/PID/stat does not quote.
TEST(ProcessParent, IsReadPastANameOfAnyCharacters) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::prctl(PR_SET_NAME, "x) S 1 (y");
        (void)::write(ready[1], "r", 1);
        ::pause();
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    EXPECT_EQ(platform::freedesktop::parentOf(static_cast<std::uint32_t>(child)),
              static_cast<std::uint32_t>(::getpid()));
    EXPECT_EQ(platform::freedesktop::parentOf(static_cast<std::uint32_t>(::getpid())),
              static_cast<std::uint32_t>(::getppid()));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(platform::freedesktop::parentOf(static_cast<std::uint32_t>(child)), std::nullopt);
    ::close(ready[0]);
    ::close(ready[1]);
}
