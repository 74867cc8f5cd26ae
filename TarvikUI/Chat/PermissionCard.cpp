/*
 * Builds the card on which a person answers one file request. Body stacks the action with its
 * symbol, the path, an optional reason and warning, and the answer buttons on one glass panel. The
 * buttons end in the same callback with different answers, and a separate rule decides whether the
 * lasting answer is offered. The card keeps no record of a tap, so taking it off the screen is up
 * to its owner.
 */
#include "TarvikUI/Chat/PermissionCard.hpp"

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

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;
using Action = TarvikFileRequest::Action;

namespace {

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when an action is added. A value without a case gets the plain document symbol.
std::string permissionSymbol(Action action)
{
    switch (action) {
    case Action::read: return "eye";
    case Action::create: return "doc.badge.plus";
    case Action::edit: return "pencil";
    case Action::delete_: return "trash";
    case Action::run: return "play";
    }
    return "doc";
}

// The prominent look paints its own capsule and sits on static glass, while the other has no fill
// and sits on interactive glass. Both are 44 points high and stretch sideways, so two in a row
// share the width.
View permissionAnswerButton(ViewContext& context, const std::string& title, bool prominent, std::function<void()> tap)
{
    View label = Text(title)
                     .font(Typography::rowSubtitle())
                     .foregroundColor(
                         tarvik::themed(context, prominent ? Colors::textInverse() : Colors::textPrimary()))
                     .frame({.maxWidth = infinity, .minHeight = 44, .maxHeight = 44});
    if (prominent)
        label = label.background(Capsule().fill(tarvik::themed(context, Colors::inverse())));
    return tarvikGlass(Button(std::move(tap), label.contentShape(Capsule())).buttonStyle(PlainButtonStyle()),
                       prominent ? TarvikGlassStyle::clearStatic : TarvikGlassStyle::regularInteractive, Capsule());
}

} // namespace

// Outside the project the answer is false whatever the action. Inside it, reading, deleting and
// running still get only the two answers that cover this one request.
bool TarvikPermissionCard::offersAlways(const TarvikFileRequest& request)
{
    return request.insideProject && (request.action == Action::create || request.action == Action::edit);
}

View TarvikPermissionCard::body(ViewContext& context) const
{
    const Color secondary = tarvik::themed(context, Colors::textSecondary());
    // Makes the tap handler for one answer. It holds a copy of the callback, so it can outlive
    // this card value, and an empty callback makes the tap do nothing instead of throwing.
    const auto answer = [onAnswer = onAnswer](TarvikPermissionAnswer chosen) {
        return [onAnswer, chosen] {
            if (onAnswer)
                onAnswer(chosen);
        };
    };
    // These two items are there for any request. A path too long for two lines is cut in the
    // middle, which keeps its start and the file name at its end.
    std::vector<View> items{
        HStack({.alignment = VerticalAlignment::center, .spacing = 8},
               {SystemImage(permissionSymbol(request.action))
                    .font(Font::system(15))
                    .foregroundColor(tarvik::themed(context, request.isDestructive() ? Colors::diffRemove()
                                                                                     : Colors::textPrimary())),
                Text(TarvikL10n::s("permission." + std::string(tarvik::rawName(request.action))))
                    .font(Typography::rowTitle())
                    .foregroundColor(tarvik::themed(context, Colors::textPrimary())),
                Spacer()}),
        Text(request.path)
            .font(Typography::code())
            .foregroundColor(secondary)
            .lineLimit(2)
            .truncationMode(TruncationMode::middle)
            .fixedSize(false, true)};
    if (!request.reason.empty())
        items.push_back(
            Text(request.reason).font(Typography::caption()).foregroundColor(secondary).fixedSize(false, true));
    // Decided separately from the symbol's colour, so a card can show the warning, the destructive
    // colour, both or neither.
    if (!request.insideProject)
        items.push_back(Text(TarvikL10n::s("permission.outside"))
                            .font(Typography::caption())
                            .foregroundColor(tarvik::themed(context, Colors::diffRemove()))
                            .fixedSize(false, true));
    items.push_back(HStack(
        {.alignment = VerticalAlignment::center, .spacing = 8},
        {permissionAnswerButton(context, TarvikL10n::s("permission.deny"), false, answer(TarvikPermissionAnswer::deny)),
         permissionAnswerButton(context, TarvikL10n::s("permission.allow"), true,
                                answer(TarvikPermissionAnswer::allowOnce))}));
    if (offersAlways(request))
        items.push_back(Button(answer(TarvikPermissionAnswer::allowAlways),
                               Text(TarvikL10n::s("permission.always"))
                                   .font(Typography::caption())
                                   .foregroundColor(secondary)
                                   .frame({.maxWidth = infinity, .minHeight = 34, .maxHeight = 34})
                                   .contentShape(Rectangle()))
                            .buttonStyle(PlainButtonStyle()));
    return tarvikGlass(VStack({.alignment = HorizontalAlignment::leading, .spacing = 8}, std::move(items))
                           .padding(12)
                           .frame({.maxWidth = infinity, .alignment = Alignment::leading}),
                       TarvikGlassStyle::regular, RoundedRectangle(18));
}
