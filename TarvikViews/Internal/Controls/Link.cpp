/*
 * Turns a label and an address into a plain button in the accent colour that hands the address to
 * the shared UrlOpener, and is disabled when isOpenableUrl rejects the address.
 */
#include "TarvikViews/Link.hpp"

#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Internal/Controls/ControlLook.hpp"
#include "TarvikViews/Text.hpp"
#include "TarvikViews/UrlOpener.hpp"

namespace tarvik::views {

namespace {

struct LinkView {
    View label;
    std::string url;
    View body(ViewContext& context) const
    {
        bool openable = isOpenableUrl(url);
        // The button's action runs after body has returned, so it owns a copy of the address
        // instead of reading this view's field.
        std::string address = url;
        return Button([address] { UrlOpener::shared().open(address); }, label)
            .buttonStyle(PlainButtonStyle{})
            .foregroundStyle(detail::accentColor(context.environment()))
            .pointerStyle(PointerStyle::link)
            .disabled(!openable);
    }
};

} // namespace

View Link(View label, std::string url)
{
    return LinkView{std::move(label), std::move(url)};
}

View Link(std::string title, std::string url)
{
    return Link(Text(std::move(title)), std::move(url));
}

} // namespace tarvik::views
