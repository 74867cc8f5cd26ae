#pragma once

#include "TarvikPlatform/WorkHandoff.hpp"

#include <string>
#include <utility>

namespace TarvikMacScenario {

// Where a scenario that does its waiting on a worker says what it found: every line goes to the
// main thread to be printed there, in the order said, with every secret this process holds taken
// out, so that no service's echo of a key reaches the report.
class WorkerReport {
public:
    explicit WorkerReport(tarvik::WorkHandoff::Post handBack) : m_handBack(std::move(handBack)) {}

    void line(const std::string& text) const;
    void heading(const std::string& title) const;

private:
    tarvik::WorkHandoff::Post m_handBack;
};

} // namespace TarvikMacScenario
