/*
 * Shows the permission mode in force on a glass pill and lists the modes to choose from in a
 * popover. The mode itself lives in the caller's binding; the only state kept here is whether the
 * popover is open. Pill and checkmark come from one reading of the mode, so they agree within a
 * build.
 */
#include "TarvikUI/Chat/PermissionPicker.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/Glass.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <string>
#include <vector>

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

namespace {

// Sets which modes are listed and their order from top to bottom. A mode left out could still be
// named on the pill, but then no row would carry the checkmark.
constexpr TarvikPermissionMode pickerModes[] = {TarvikPermissionMode::guided, TarvikPermissionMode::ask,
                                                TarvikPermissionMode::edits, TarvikPermissionMode::readOnly};

// Gives the key of a mode's title, to which the rows add ".detail" for the description. A new mode
// therefore needs two strings under its raw name.
std::string pickerModeKey(TarvikPermissionMode mode)
{
    return "permission.mode." + std::string(tarvik::rawName(mode));
}

} // namespace

View TarvikPermissionPicker::body(ViewContext& context) const
{
    const auto open = context.state<bool>("open", false);
    const TarvikPermissionMode current = mode.get();
    const Color primary = tarvik::themed(context, Colors::textPrimary());
    const View pill =
        HStack({.alignment = VerticalAlignment::center, .spacing = 4},
               {SystemImage("lock.shield").font(Font::system(13)).foregroundColor(primary),
                Text(TarvikL10n::s(pickerModeKey(current))).font(Typography::caption()).foregroundColor(primary)})
            .padding(Edge::horizontal, 12)
            .frame({.height = 38})
            .contentShape(Capsule());

    std::vector<View> rows;
    for (const TarvikPermissionMode choice : pickerModes) {
        std::vector<View> parts{VStack({.alignment = HorizontalAlignment::leading, .spacing = 2},
                                       {Text(TarvikL10n::s(pickerModeKey(choice)))
                                            .font(Typography::rowTitle())
                                            .foregroundColor(tarvik::themed(context, Colors::textPrimary())),
                                        Text(TarvikL10n::s(pickerModeKey(choice) + ".detail"))
                                            .font(Typography::caption())
                                            .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                                            .fixedSize(false, true)}),
                                Spacer(0)};
        // Added after the spacer, so the mark stands at the trailing edge and the texts start at
        // the same place with or without it.
        if (choice == current)
            parts.push_back(SystemImage("checkmark")
                                .font(Font::system(14, Font::Weight::semibold))
                                .foregroundColor(tarvik::themed(context, Colors::action())));
        // The binding, the open flag and this row's mode are captured by value, so the button
        // still sets its own choice once the loop is over. Picking the mode already in force takes
        // the same path and closes the list.
        rows.push_back(Button(
                           [binding = mode, open, choice] {
                               binding.set(choice);
                               open.set(false);
                           },
                           HStack({.alignment = VerticalAlignment::top, .spacing = 12}, std::move(parts))
                               .padding({.top = 8, .leading = 12, .bottom = 8, .trailing = 12})
                               .contentShape(Rectangle()))
                           .buttonStyle(PlainButtonStyle()));
    }
    const View list = VStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, std::move(rows))
                          .padding(Edge::vertical, 4)
                          .frame({.width = 300});

    return tarvikGlass(Button([open] { open.set(true); }, pill).buttonStyle(PlainButtonStyle()),
                       TarvikGlassStyle::regularInteractive, Capsule())
        .popover(open, [list] { return list; });
}
