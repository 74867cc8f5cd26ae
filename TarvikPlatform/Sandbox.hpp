#pragma once

#include "TarvikPlatform/UniqueFd.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// Pieces shared by every boundary that runs code nobody approved (commands on this computer, the
// cloud computers): each puts its processes inside bubblewrap and hands it these.
namespace tarvik::sandbox {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The system-call filter for bubblewrap's `--seccomp FD`: a fresh descriptor (close-on-exec, so
// hand it over explicitly, e.g. through Process::Options::descriptors) holding the compiled
// program from its first byte; bubblewrap reads it once, so each sandbox needs its own.
//
// Everything is allowed but what reaches past the sandbox or into the kernel's riskier corners,
// which fails with EPERM: kernel modules, kexec, reboot, swap, clocks, accounting, quotas, mounts
// (old and new interfaces), pivot_root, chroot, new namespaces (unshare, setns, clone with a
// namespace flag), keyrings, bpf, perf_event_open, io_uring, userfaultfd, ptrace and reading or
// writing other processes' memory (process_vm_*, kcmp, pidfd_getfd), file handles, port I/O,
// the kernel log, and any personality but the plain one. clone3, whose flags the filter cannot
// read, answers ENOSYS so that the C library falls back to clone. The same rules cover the
// 32-bit interfaces of the machine. With `LocalSockets::refused`, Unix sockets cannot be made
// either (socketpair still can), so that no socket file in the sandbox's view, whoever listens
// on it, can be reached. Throws Error when libseccomp cannot build the filter.
enum class LocalSockets { allowed, refused };
UniqueFd filterDescriptor(LocalSockets localSockets);

// The environment of a sandboxed program: of `from`, only what describes the locale, the terminal
// and the search path (PATH, LANG, LANGUAGE, LC_*, TERM, COLORTERM, TZ, NO_COLOR), never keys,
// tokens, sockets, the display or the buses; then `set` (HOME, USER, SHELL, TMPDIR and the like),
// which wins.
std::map<std::string, std::string> environment(const std::map<std::string, std::string>& from,
                                               const std::map<std::string, std::string>& set);

struct Isolation {
    // The user and group inside the sandbox.
    unsigned uid = 65534;
    unsigned gid = 65534;
    // The descriptor holding the filter, as the child sees it (see filterDescriptor).
    int filterDescriptor = 3;
    // The size of the private /tmp.
    std::uint64_t temporaryBytes = std::uint64_t{512} << 20;
};

// The arguments every sandbox starts with, after bubblewrap's own path: its own user, mount, PID,
// network, IPC, UTS and cgroup namespaces, no further user namespaces, no capabilities, a session
// of its own (no terminal to push keys into), an end with its parent, the system's program folders
// and /etc read-only, a fresh /proc and /dev, a private /tmp, and the filter. Nothing of the
// host's /run, /tmp, /var or home folders is inside; the caller adds what the sandbox works on.
std::vector<std::string> isolationArguments(const Isolation& isolation);

} // namespace tarvik::sandbox
