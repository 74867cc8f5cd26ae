#pragma once

#include "TarvikMacApp/Library/MacSettings.hpp"
#include "TarvikViews/Binding.hpp"
#include "TarvikViews/View.hpp"

// The integrations page of the settings sheet: the person's local work and GitHub repositories.
struct TarvikMacIntegrationsView {
    tarvik::views::Binding<TarvikMacSettings> settings;

    tarvik::views::View body() const;
};
