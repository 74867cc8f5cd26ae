#pragma once

#include "TarvikMacApp/Library/MacSettings.hpp"
#include "TarvikViews/Binding.hpp"
#include "TarvikViews/View.hpp"

// The appearance section of the settings sheet: theme, translucency, background picture and font.
tarvik::views::View macAppearanceSection(tarvik::views::Binding<TarvikMacSettings> settings);
