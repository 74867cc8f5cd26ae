#pragma once

#include "TarvikServices/Builder/AgentBuildResult.hpp"

#include <exception>
#include <optional>
#include <stop_token>
#include <string_view>

// A build that was cancelled while it waited.
class TarvikBuildCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "The build was cancelled."; }
};

// The builder interface: turns a brief, and optionally a document to revise, into a build result.
// A build blocks its worker thread and may throw; stopping `stop` ends it with TarvikBuildCancelled.
class TarvikBuilding {
public:
    virtual ~TarvikBuilding() = default;
    virtual TarvikAgentBuildResult build(std::string_view brief, const std::optional<TarvikAppDocument>& revising,
                                         std::stop_token stop) const = 0;
};
