// Tries the system calls a sandbox must deny, each with arguments that succeed for an ordinary
// process, and prints one line per call: its name and "ok" or the error's name. The risky ones
// run in a child of their own, so that a call that works changes nothing here.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <linux/io_uring.h>
#include <linux/kcmp.h>
#include <linux/keyctl.h>
#include <linux/perf_event.h>
#include <linux/sched.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/personality.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void report(const char* name, long result)
{
    std::printf("%s %s\n", name, result >= 0 ? "ok" : strerrorname_np(errno));
}

// Runs `call` in a forked child and reports what it returned there.
void inChild(const char* name, const std::function<long()>& call)
{
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
        const long result = call();
        ::_exit(result >= 0 ? 0 : errno);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    const int error = WIFEXITED(status) ? WEXITSTATUS(status) : EINTR;
    errno = error;
    report(name, error == 0 ? 0 : -1);
}

long cloneWith(unsigned long flags)
{
    const long child = ::syscall(SYS_clone, flags | SIGCHLD, nullptr, nullptr, nullptr, nullptr);
    if (child == 0)
        ::_exit(0);
    if (child > 0)
        ::waitpid(static_cast<pid_t>(child), nullptr, 0);
    return child;
}

} // namespace

int main()
{
    report("getpid", ::getpid());
    report("clone", cloneWith(0));
    inChild("clone-newuser", [] { return cloneWith(CLONE_NEWUSER); });
    inChild("clone-newnet", [] { return cloneWith(CLONE_NEWNET); });
    clone_args args{};
    args.exit_signal = SIGCHLD;
    inChild("clone3", [&] {
        const long child = ::syscall(SYS_clone3, &args, sizeof args);
        if (child == 0)
            ::_exit(0);
        return child;
    });
    inChild("unshare", [] { return static_cast<long>(::unshare(CLONE_NEWUSER)); });
    inChild("setns", [] { return static_cast<long>(::setns(::open("/proc/self/ns/uts", O_RDONLY), 0)); });
    // Onto a path that does not exist, so that even where the call is allowed it mounts nothing.
    inChild("mount", [] { return static_cast<long>(::mount("none", "/nonexistent-probe", "tmpfs", 0, nullptr)); });
    report("open_tree", ::syscall(SYS_open_tree, AT_FDCWD, "/", 0));
    inChild("ptrace", [] { return ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr); });
    inChild("personality-no-aslr", [] { return static_cast<long>(::personality(ADDR_NO_RANDOMIZE)); });
    report("personality-query", ::personality(0xffffffff));
    report("keyctl", ::syscall(SYS_keyctl, KEYCTL_GET_KEYRING_ID, KEY_SPEC_SESSION_KEYRING, 0));
    report("add_key", ::syscall(SYS_add_key, "user", "probe", "x", 1, KEY_SPEC_PROCESS_KEYRING));
    io_uring_params ring{};
    report("io_uring_setup", ::syscall(SYS_io_uring_setup, 1, &ring));
    report("userfaultfd", ::syscall(SYS_userfaultfd, O_CLOEXEC | 1 /* UFFD_USER_MODE_ONLY */));
    perf_event_attr event{};
    event.size = sizeof event;
    event.type = PERF_TYPE_SOFTWARE;
    event.config = PERF_COUNT_SW_TASK_CLOCK;
    event.exclude_kernel = 1;
    event.exclude_hv = 1;
    report("perf_event_open", ::syscall(SYS_perf_event_open, &event, 0, -1, -1, 0));
    char buffer[8] = "probe";
    char copy[8];
    iovec local{copy, sizeof copy};
    iovec remote{buffer, sizeof buffer};
    report("process_vm_readv", ::syscall(SYS_process_vm_readv, ::getpid(), &local, 1, &remote, 1, 0));
    report("kcmp", ::syscall(SYS_kcmp, ::getpid(), ::getpid(), KCMP_VM, 0, 0));
    const long self = ::syscall(SYS_pidfd_open, ::getpid(), 0);
    report("pidfd_getfd", ::syscall(SYS_pidfd_getfd, self, 1, 0));
    alignas(file_handle) unsigned char storage[sizeof(file_handle) + MAX_HANDLE_SZ] = {};
    auto* handle = reinterpret_cast<file_handle*>(storage);
    handle->handle_bytes = MAX_HANDLE_SZ;
    int mountId = 0;
    report("name_to_handle_at", ::name_to_handle_at(AT_FDCWD, "/", handle, &mountId, 0));
    return 0;
}
