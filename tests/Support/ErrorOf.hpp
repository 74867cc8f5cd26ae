#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace tarvik::testing {

// The `Error` that `operation` throws; nothing, and a test failure, when it throws none.
template <class Error, class Operation>
std::optional<Error> errorOf(Operation&& operation)
{
    try {
        std::forward<Operation>(operation)();
    } catch (const Error& error) {
        return error;
    }
    ADD_FAILURE() << "no error was thrown";
    return std::nullopt;
}

} // namespace tarvik::testing
