#pragma once

#include "TarvikMacApp/Library/MacSettings.hpp"
#include "TarvikMacApp/Library/MacType.hpp"
#include "TarvikViews/Environment.hpp"

// The settings record the Mac views draw with. Where nothing was placed, views see the default
// record, built once and shared.
struct TarvikMacSettingsKey {
    using Value = TarvikMacSettings;
    static const Value& defaultValue();
};

TarvikMacSettings macSettings(const tarvik::views::EnvironmentValues& environment);
tarvik::views::EnvironmentValues withMacSettings(const tarvik::views::EnvironmentValues& environment,
                                                 TarvikMacSettings settings);
// The type scale built from the font of the settings in the environment.
TarvikMacType macType(const tarvik::views::EnvironmentValues& environment);
