#include "TarvikMacApp/MacIntegrations/MacIntegrationsView.hpp"

#include "TarvikViews/Stacks.hpp"

// Shows nothing until the integrations page is built.
tarvik::views::View TarvikMacIntegrationsView::body() const
{
    return tarvik::views::EmptyView();
}
