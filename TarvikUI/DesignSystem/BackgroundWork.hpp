#pragma once

#include <string_view>
#include <utility>

// Runs a named piece of work for a view and hands back its result or rethrows its failure. The
// name serves platforms that track such work; here it is accepted and unused.
struct TarvikBackgroundWork {
    template <class Work>
    static auto holding(std::string_view /*name*/, Work&& work) -> decltype(std::forward<Work>(work)())
    {
        return std::forward<Work>(work)();
    }
};
