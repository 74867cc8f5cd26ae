/*
 * Builds the foot of the sidebar as a single button: avatar, name and credits on a row that lights
 * up under the mouse, with the account menu as its popover. Name, avatar path and balance are read
 * from the model at each build, while hover and the open menu are view state. The model pointer is
 * used without a check, so it must be set before the body runs.
 */
#include "TarvikMacApp/OrbSidebar/OrbProfileBar.hpp"

#include "TarvikMacApp/Account/OrbAccountMenu.hpp"
#include "TarvikMacApp/Account/OrbAvatarWell.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;

std::string TarvikOrbProfileBar::displayName() const
{
    const std::string& name = model->library.get().settings.displayName;
    // Only a truly empty name is replaced; one made of spaces is shown as it is.
    return name.empty() ? "Your account" : name;
}

std::string TarvikOrbProfileBar::creditLine(const std::optional<std::int64_t>& balance)
{
    // An unread balance and a balance of zero differ: the first gives an empty line, the second "0
    // credit(s)".
    return balance ? std::to_string(*balance) + " credit(s)" : std::string();
}

View TarvikOrbProfileBar::body(ViewContext& context) const
{
    auto hovering = context.state<bool>("hovering", false);
    auto showsMenu = context.state<bool>("showsMenu", false);
    const std::string name = displayName();

    View label = HStack({.alignment = VerticalAlignment::center, .spacing = 9},
                        {TarvikOrbAvatarWell{model->library.get().settings.avatarPath, name, 26},
                         VStack({.alignment = HorizontalAlignment::leading, .spacing = 0},
                                {Text(name).font(Dad::Font::row).foregroundColor(Dad::ink).lineLimit(1),
                                 Text(creditLine(model->wallet.balance()))
                                     .font(Dad::Font::caption)
                                     .foregroundColor(Dad::inkTertiary)
                                     .lineLimit(1)}),
                         Spacer(4)})
                     .padding(Edge::horizontal, 10)
                     .frame({.height = 46})
                     .background(hovering.get() ? View(Dad::fill) : View(Color::clear))
                     .contentShape(Rectangle());
    // The popover's closure takes this copy of the pointer instead of `this`, since it may run
    // after this view value is gone.
    TarvikMacModel* owner = model;
    // A press only ever opens the menu; the menu closes itself through the callback it is given.
    return Button([showsMenu] { showsMenu.set(true); }, label)
        .buttonStyle(PlainButtonStyle{})
        .onHover([hovering](bool inside) { hovering.set(inside); })
        .popover(showsMenu, [owner, showsMenu] {
            return View(TarvikOrbAccountMenu{owner, [showsMenu] { showsMenu.set(false); }});
        });
}
