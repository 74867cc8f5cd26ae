#pragma once

#include "TarvikKit/Trust/Content.hpp"
#include "TarvikKit/Trust/InjectionScanner.hpp"
#include "TarvikKit/Trust/SecretScanner.hpp"

#include <vector>

// What the content gate found in one piece of content, with the content as redacted.
struct TarvikContentReview {
    TarvikContent content;
    std::vector<TarvikSecretScanner::Hit> secrets;
    std::vector<TarvikInjectionScanner::Signal> injection;

    bool isClean() const { return secrets.empty() && injection.empty(); }
    // Secrets are already removed; only an injection attempt needs a person to look.
    bool needsAPerson() const { return !injection.empty(); }

    friend bool operator==(const TarvikContentReview&, const TarvikContentReview&) = default;
};
