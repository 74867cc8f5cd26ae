#include "TarvikPlatform/Sandbox.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sched.h>
#include <seccomp.h>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvik::sandbox {
namespace {

// Calls that reach past a sandbox whatever their arguments.
constexpr std::string_view deniedCalls[] = {
    // The kernel itself: modules, kexec, reboot, swap, clocks, accounting, quotas, the kernel log.
    "init_module", "finit_module", "delete_module", "create_module", "query_module", "get_kernel_syms", "kexec_load",
    "kexec_file_load", "reboot", "swapon", "swapoff", "settimeofday", "stime", "clock_settime", "clock_adjtime", "acct",
    "quotactl", "quotactl_fd", "syslog", "_sysctl", "sysfs", "ustat", "uselib", "nfsservctl", "lookup_dcookie",
    "vhangup", "iopl", "ioperm", "vm86", "vm86old",
    // Mounts and namespaces.
    "mount", "umount", "umount2", "pivot_root", "chroot", "open_tree", "move_mount", "fsopen", "fsconfig", "fsmount",
    "fspick", "mount_setattr", "unshare", "setns", "sethostname", "setdomainname",
    // Kernel facilities with a history of escapes, or that see beyond the sandbox.
    "bpf", "perf_event_open", "io_uring_setup", "io_uring_enter", "io_uring_register", "userfaultfd", "keyctl",
    "add_key", "request_key", "fanotify_init", "memfd_secret", "move_pages", "migrate_pages",
    // Other processes and their memory; files by handle, past the mounts.
    "ptrace", "process_vm_readv", "process_vm_writev", "kcmp", "pidfd_getfd", "name_to_handle_at", "open_by_handle_at"};

constexpr std::array<std::uint64_t, 6> namespaceFlags{CLONE_NEWNS,   CLONE_NEWUTS, CLONE_NEWIPC,
                                                      CLONE_NEWUSER, CLONE_NEWPID, CLONE_NEWNET};

struct FilterContext {
    void operator()(scmp_filter_ctx context) const { seccomp_release(context); }
};

void check(int result, std::string_view what)
{
    if (result < 0)
        throw Error("The system-call filter could not be built (" + std::string(what) + ": " + std::strerror(-result) +
                    ").");
}

std::string compileFilter(LocalSockets localSockets)
{
    const std::unique_ptr<void, FilterContext> context(seccomp_init(SCMP_ACT_ALLOW));
    if (!context)
        throw Error("The system-call filter could not be built (libseccomp).");
    scmp_filter_ctx filter = context.get();
    // The 32-bit interfaces of the same machine reach the same kernel and get the same rules.
    if (seccomp_arch_native() == SCMP_ARCH_X86_64) {
        check(seccomp_arch_add(filter, SCMP_ARCH_X86), "x86");
        check(seccomp_arch_add(filter, SCMP_ARCH_X32), "x32");
    }
    const auto denied = SCMP_ACT_ERRNO(EPERM);
    for (auto name : deniedCalls) {
        const int call = seccomp_syscall_resolve_name(std::string(name).c_str());
        if (call != __NR_SCMP_ERROR)
            check(seccomp_rule_add(filter, denied, call, 0), name);
    }
    // clone takes its flags first on the machines this builds for.
    // The comparisons are spelled out: the library's SCMP_A0 is a C compound literal, which C++
    // compilers other than GCC refuse.
    for (auto flag : namespaceFlags) {
        const scmp_arg_cmp hasFlag{0, SCMP_CMP_MASKED_EQ, flag, flag};
        check(seccomp_rule_add(filter, denied, SCMP_SYS(clone), 1, hasFlag), "clone");
    }
    check(seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0), "clone3");
    if (localSockets == LocalSockets::refused) {
        // A socket file in the folder may belong to a program outside (a display, a terminal
        // multiplexer, an agent): no socket of the kind that reaches one is made inside.
        // socketpair makes its two ends without a name, so it stays.
        const scmp_arg_cmp local{0, SCMP_CMP_EQ, AF_UNIX, 0};
        check(seccomp_rule_add(filter, denied, SCMP_SYS(socket), 1, local), "socket");
    }
    // personality: only the plain value (0) and the query (0xffffffff) pass. A 32-bit value
    // other than all zeros or all ones has, somewhere in a cycle over its bits, a set bit followed
    // by a clear one, and one rule per position catches that pair. One rule cannot hold two
    // comparisons of the same argument, hence the cycle.
    for (unsigned bit = 0; bit < 32; ++bit) {
        const std::uint64_t set = std::uint64_t{1} << bit;
        const std::uint64_t next = std::uint64_t{1} << ((bit + 1) % 32);
        const scmp_arg_cmp setThenClear{0, SCMP_CMP_MASKED_EQ, set | next, set};
        check(seccomp_rule_add(filter, denied, SCMP_SYS(personality), 1, setThenClear), "personality");
    }

    const UniqueFd program(::memfd_create("seccomp", MFD_CLOEXEC));
    if (!program)
        throw Error(std::string("The system-call filter could not be built (") + std::strerror(errno) + ").");
    check(seccomp_export_bpf(filter, program.get()), "export");
    if (::lseek(program.get(), 0, SEEK_SET) != 0)
        throw Error(std::string("The system-call filter could not be built (") + std::strerror(errno) + ").");
    return readToEnd(program.get());
}

// The host's top-level folders a program may need, read-only.
constexpr std::string_view systemFolders[] = {"/usr", "/etc",   "/opt",   "/bin",   "/sbin",
                                              "/lib", "/lib32", "/lib64", "/libx32"};

} // namespace

UniqueFd filterDescriptor(LocalSockets localSockets)
{
    static const std::string allowingLocal = compileFilter(LocalSockets::allowed);
    static const std::string refusingLocal = compileFilter(LocalSockets::refused);
    const std::string& program = localSockets == LocalSockets::refused ? refusingLocal : allowingLocal;
    UniqueFd descriptor(::memfd_create("seccomp", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    std::size_t written = 0;
    while (descriptor && written < program.size()) {
        const ssize_t count = ::write(descriptor.get(), program.data() + written, program.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            descriptor.reset();
        else
            written += static_cast<std::size_t>(count);
    }
    if (!descriptor ||
        ::fcntl(descriptor.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0 ||
        ::lseek(descriptor.get(), 0, SEEK_SET) != 0)
        throw Error(std::string("The system-call filter could not be handed over (") + std::strerror(errno) + ").");
    return descriptor;
}

std::map<std::string, std::string> environment(const std::map<std::string, std::string>& from,
                                               const std::map<std::string, std::string>& set)
{
    static constexpr std::string_view passed[] = {"PATH", "LANG", "LANGUAGE", "TERM", "COLORTERM", "TZ", "NO_COLOR"};
    std::map<std::string, std::string> result;
    for (const auto& [name, value] : from) {
        const bool locale = name.starts_with("LC_");
        if (locale || std::find(std::begin(passed), std::end(passed), name) != std::end(passed))
            result.emplace(name, value);
    }
    for (const auto& [name, value] : set)
        result.insert_or_assign(name, value);
    return result;
}

std::vector<std::string> isolationArguments(const Isolation& isolation)
{
    std::vector<std::string> arguments{"--unshare-all",
                                       "--unshare-user",
                                       "--disable-userns",
                                       "--uid",
                                       std::to_string(isolation.uid),
                                       "--gid",
                                       std::to_string(isolation.gid),
                                       "--cap-drop",
                                       "ALL",
                                       "--new-session",
                                       "--die-with-parent",
                                       "--proc",
                                       "/proc",
                                       "--dev",
                                       "/dev",
                                       "--size",
                                       std::to_string(isolation.temporaryBytes),
                                       "--tmpfs",
                                       "/tmp",
                                       "--seccomp",
                                       std::to_string(isolation.filterDescriptor)};
    namespace fs = std::filesystem;
    for (auto folder : systemFolders) {
        const fs::path path(folder);
        std::error_code error;
        // Links such as /bin -> usr/bin stay links, so that paths through them still work.
        if (fs::is_symlink(path, error))
            arguments.insert(arguments.end(), {"--symlink", fs::read_symlink(path, error).string(), path.string()});
        else if (fs::is_directory(path, error))
            arguments.insert(arguments.end(), {"--ro-bind", path.string(), path.string()});
    }
    return arguments;
}

} // namespace tarvik::sandbox
