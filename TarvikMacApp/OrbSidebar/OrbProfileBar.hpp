#pragma once

#include "TarvikViews/View.hpp"

#include <cstdint>
#include <optional>
#include <string>

class TarvikMacModel;

// The foot of the main sidebar: who is signed in, with a small avatar and the credit balance.
// Clicking it opens the account menu above it.
struct TarvikOrbProfileBar {
    TarvikMacModel* model = nullptr;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;

    // The settings' display name, or "Your account" while it is empty.
    std::string displayName() const;
    // "250 credit(s)"; empty until the wallet has been read.
    static std::string creditLine(const std::optional<std::int64_t>& balance);
};
