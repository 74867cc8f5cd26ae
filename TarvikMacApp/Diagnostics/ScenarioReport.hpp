#pragma once

#include "TarvikPlatform/WorkHandoff.hpp"

#include <string>
#include <utility>

namespace TarvikMacScenario {

// Where a scenario that does its waiting on a worker says what it found: every line goes to the
// main thread to be printed there, in the order said. By default every secret this process holds
// is taken out, so that no service's echo of a key reaches the report; a scenario that reports the
// person's own account (kept beside the secrets) takes out what it sends itself instead.
class WorkerReport {
public:
    enum class Secrets { takenOut, leftToTheCaller };

    explicit WorkerReport(tarvik::WorkHandoff::Post handBack, Secrets secrets = Secrets::takenOut)
        : m_handBack(std::move(handBack)), m_secrets(secrets)
    {}

    void line(const std::string& text) const;
    void heading(const std::string& title) const;

private:
    tarvik::WorkHandoff::Post m_handBack;
    Secrets m_secrets;
};

} // namespace TarvikMacScenario
