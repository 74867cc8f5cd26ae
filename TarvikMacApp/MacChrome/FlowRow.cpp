/*
 * Hands a shared copy of this layout and the children to one CustomLayout.
 */
#include "TarvikMacApp/MacChrome/FlowRow.hpp"

#include <memory>

using namespace tarvik::views;

View FlowRow::operator()(std::vector<View> children) const
{
    return CustomLayout(std::make_shared<const FlowRow>(*this), std::move(children));
}
