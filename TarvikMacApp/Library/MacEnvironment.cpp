/*
 * Carries the settings record through the view environment under one key, and derives the type
 * scale from that record's font on each call, so it follows whatever settings were placed.
 */
#include "TarvikMacApp/Library/MacEnvironment.hpp"

const TarvikMacSettings& TarvikMacSettingsKey::defaultValue()
{
    static const TarvikMacSettings settings;
    return settings;
}

TarvikMacSettings macSettings(const tarvik::views::EnvironmentValues& environment)
{
    return environment.get<TarvikMacSettingsKey>();
}

tarvik::views::EnvironmentValues withMacSettings(const tarvik::views::EnvironmentValues& environment,
                                                 TarvikMacSettings settings)
{
    // The environment passed in stays unchanged; only the returned one carries the new settings.
    return environment.with<TarvikMacSettingsKey>(std::move(settings));
}

TarvikMacType macType(const tarvik::views::EnvironmentValues& environment)
{
    return {macSettings(environment).font};
}
