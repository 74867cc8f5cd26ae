#pragma once

#include "TarvikPlatform/UniqueFd.hpp"

#include <stdexcept>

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
// 32-bit interfaces of the machine. Throws Error when libseccomp cannot build the filter.
UniqueFd filterDescriptor();

} // namespace tarvik::sandbox
