#include "TarvikMacApp/MacSettings/MacAppearanceSection.hpp"

#include "TarvikViews/Stacks.hpp"

// Shows nothing until the appearance section is built.
tarvik::views::View macAppearanceSection(tarvik::views::Binding<TarvikMacSettings> settings)
{
    static_cast<void>(settings);
    return tarvik::views::EmptyView();
}
