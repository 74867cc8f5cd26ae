#include "TarvikPlatform/Process.hpp"
#include "TarvikPlatform/Sandbox.hpp"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace tarvik {
namespace {

// What the probe printed, call by call.
std::map<std::string, std::string> probeResults(const std::string& output)
{
    std::map<std::string, std::string> results;
    std::istringstream lines(output);
    std::string name, result;
    while (lines >> name >> result)
        results[name] = result;
    return results;
}

// The probe in a bare bubblewrap sandbox, with the filter or without it.
Process::Result probeInSandbox(bool filtered)
{
    const auto bubblewrap = Process::locate("bwrap", "/usr/bin:/bin", {});
    if (!bubblewrap) {
        Process::Result missing;
        missing.exitCode = -1;
        missing.output = "no bubblewrap";
        return missing;
    }
    Process::Options options;
    options.arguments = {bubblewrap->string(),
                         "--unshare-user",
                         "--uid",
                         "65534",
                         "--gid",
                         "65534",
                         "--unshare-pid",
                         "--ro-bind",
                         "/",
                         "/",
                         "--dev",
                         "/dev",
                         "--proc",
                         "/proc",
                         "--tmpfs",
                         "/tmp",
                         "--cap-drop",
                         "ALL",
                         "--new-session",
                         "--die-with-parent"};
    UniqueFd filter;
    if (filtered) {
        filter = sandbox::filterDescriptor(sandbox::LocalSockets::allowed);
        options.descriptors = {filter.get()};
        options.arguments.insert(options.arguments.end(), {"--seccomp", "3"});
    }
    options.arguments.insert(options.arguments.end(),
                             {"--", "/bin/sh", "-c", "grep Seccomp: /proc/self/status; exec " TARVIK_SYSCALL_PROBE});
    options.environment = {{"PATH", "/usr/bin:/bin"}};
    options.timeout = std::chrono::seconds(60);
    return Process::run(options);
}

TEST(SandboxFilter, DeniesWhatReachesPastTheSandboxAndLetsTheRestThrough)
{
    const auto unfiltered = probeInSandbox(false);
    if (unfiltered.exitCode != 0)
        GTEST_SKIP() << "bubblewrap cannot run here: " << unfiltered.output;
    const auto filtered = probeInSandbox(true);
    ASSERT_EQ(filtered.exitCode, 0) << filtered.output;
    EXPECT_NE(filtered.output.find("Seccomp:\t2\n"), std::string::npos) << filtered.output;
    const auto before = probeResults(unfiltered.output);
    const auto after = probeResults(filtered.output);

    struct Case {
        const char* call;
        const char* result;
    };
    const Case cases[] = {
        {"getpid", "ok"},
        {"clone", "ok"},
        {"personality-query", "ok"},
        {"clone-newuser", "EPERM"},
        {"clone-newnet", "EPERM"},
        {"clone3", "ENOSYS"},
        {"unshare", "EPERM"},
        {"setns", "EPERM"},
        {"mount", "EPERM"},
        {"open_tree", "EPERM"},
        {"ptrace", "EPERM"},
        {"personality-no-aslr", "EPERM"},
        {"keyctl", "EPERM"},
        {"add_key", "EPERM"},
        {"io_uring_setup", "EPERM"},
        {"userfaultfd", "EPERM"},
        {"perf_event_open", "EPERM"},
        {"process_vm_readv", "EPERM"},
        {"kcmp", "EPERM"},
        {"pidfd_getfd", "EPERM"},
        {"name_to_handle_at", "EPERM"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.call);
        EXPECT_EQ(after.count(testCase.call) ? after.at(testCase.call) : "missing", testCase.result);
    }
    // Most of these work in the sandbox without the filter: it is the filter that stops them.
    for (const char* call : {"clone-newuser", "unshare", "ptrace", "keyctl", "io_uring_setup", "process_vm_readv"})
        EXPECT_EQ(before.count(call) ? before.at(call) : "missing", "ok") << call;
}

TEST(SandboxFilter, EachDescriptorHoldsTheWholeProgramFromItsStart)
{
    const UniqueFd first = sandbox::filterDescriptor(sandbox::LocalSockets::allowed);
    const UniqueFd second = sandbox::filterDescriptor(sandbox::LocalSockets::allowed);
    const std::string program = readToEnd(first.get());
    // A BPF program is a whole number of eight-byte instructions.
    EXPECT_GT(program.size(), 8u * 40);
    EXPECT_EQ(program.size() % 8, 0u);
    EXPECT_EQ(readToEnd(second.get()), program);
}

} // namespace
} // namespace tarvik
