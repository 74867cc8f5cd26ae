#pragma once

#include "TarvikPlatform/UniqueFd.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {

// A kernel control group for a set of processes that are bounded, frozen and ended together. A
// process joins it as it starts (see Process::Options::controlGroup) and everything it starts stays
// in it, so the group is a handle on all of them that no reused process id can mislead.
//
// The group is made beneath this process's own groups in each hierarchy that takes it: the unified
// one (freezing, ending, and bounds where its controllers are available) and the older per-controller
// ones for the bounds the unified one cannot apply. Making one needs the right to write there
// (usually root).
class ControlGroup {
public:
    struct Bounds {
        std::optional<std::uint64_t> processes{};
        std::optional<std::uint64_t> memoryBytes{};
    };

    // The group `family`/`name`. Throws std::system_error when no hierarchy takes it.
    ControlGroup(const std::string& family, const std::string& name, const Bounds& bounds);
    // Ends whatever is still in the group and removes it.
    ~ControlGroup();
    ControlGroup(const ControlGroup&) = delete;
    ControlGroup& operator=(const ControlGroup&) = delete;

    // Whether the kernel enforces each bound given.
    bool boundsProcesses() const { return m_boundsProcesses; }
    bool boundsMemory() const { return m_boundsMemory; }
    // Freezing needs the unified hierarchy; without it, `freeze` and `thaw` stop and continue the
    // members by signal.
    bool freezes() const { return !m_unified.empty(); }

    // Stops every member where it stands, without a signal any of them could see, and returns once
    // they all are; `thaw` lets them go on.
    void freeze() const;
    void thaw() const;
    bool frozen() const;
    // Ends every member, and returns once none is left.
    void kill() const;
    bool empty() const;
    // The members' process ids, as this process sees them.
    std::vector<int> members() const;

    // Descriptors of the groups' process lists, open for writing: a starting child writes "0" to
    // each to join the group before it runs anything.
    const std::vector<int>& joinDescriptors() const { return m_joinDescriptorNumbers; }
    // A descriptor of its own for a watcher of the frozen state: it signals each change (POLLPRI)
    // and `frozenAt` reads the state through it. Invalid where freezing is not available.
    UniqueFd watchFreezing() const;
    static bool frozenAt(int watch);

    // Ends every process in every group of `family` and removes them all: what an earlier run of
    // this program left behind when it ended without cleaning up.
    static void removeFamily(const std::string& family);

private:
    void waitForEvent(const char* key, char value) const;

    // The group's folder in each hierarchy that took it: the unified one first, if any.
    std::filesystem::path m_unified;
    std::vector<std::filesystem::path> m_folders;
    std::vector<UniqueFd> m_joinDescriptors;
    std::vector<int> m_joinDescriptorNumbers;
    UniqueFd m_events;
    bool m_boundsProcesses = false;
    bool m_boundsMemory = false;
};

} // namespace tarvik
