#pragma once

#include "TarvikServices/Builder/Building.hpp"

#include <chrono>
#include <exception>
#include <optional>

// Stands in for the builder agent: answers after a fixed delay with a fixed document, named from
// the brief, or with a fixed error.
class MockBuilder final : public TarvikBuilding {
public:
    MockBuilder(TarvikAppDocument document, std::chrono::duration<double> delay, std::exception_ptr error = nullptr)
        : document(std::move(document)), delay(delay), error(std::move(error))
    {}

    TarvikAgentBuildResult build(std::string_view brief, const std::optional<TarvikAppDocument>& revising,
                                 std::stop_token stop) const override;

    TarvikAppDocument document;
    std::chrono::duration<double> delay;
    std::exception_ptr error;
};
