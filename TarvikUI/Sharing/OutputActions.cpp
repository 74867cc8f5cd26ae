/*
 * Builds a row of three buttons whose last one depends on what the platform's stack can do. body
 * makes the first two with outlineButton and the third with filledButton, and both helpers take
 * icon, title and size from buttonLabel. Taps go straight to the owner's callbacks; no state is
 * kept here.
 */
#include "TarvikUI/Sharing/OutputActions.hpp"

#include "TarvikServices/AppDocument/Stack.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/ChipButtonStyle.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;

namespace {

using Colors = TarvikTokens::Colors;

View buttonLabel(const std::string& title, const std::string& systemImage, Color color)
{
    // Each label accepts all the width it is offered, so the buttons share the row between them;
    // the one-line limit keeps a long translated title inside the fixed height of 44.
    return HStack({.spacing = 6}, {SystemImage(systemImage), Text(title).lineLimit(1)})
        .font(TarvikTokens::Typography::caption().withWeight(Font::Weight::semibold))
        .foregroundColor(color)
        .frame({.height = 44, .maxWidth = infinity});
}

} // namespace

View TarvikAgentOutputActions::outlineButton(ViewContext& context, const std::string& title,
                                             const std::string& systemImage, std::function<void()> action) const
{
    return Button(std::move(action), buttonLabel(title, systemImage, tarvik::themed(context, Colors::textPrimary()))
                                         .overlay(Capsule().stroke(tarvik::themed(context, Colors::border()), 1)))
        .buttonStyle(TarvikChipButtonStyle{TarvikFeedback::press})
        .accessibilityLabel(title);
}

View TarvikAgentOutputActions::filledButton(ViewContext& context, const std::string& title,
                                            const std::string& systemImage, std::function<void()> action) const
{
    // The capsule behind the label is painted in the inverse colour, which is why the text takes
    // textInverse; change one without the other and the title may become unreadable.
    return Button(std::move(action), buttonLabel(title, systemImage, tarvik::themed(context, Colors::textInverse()))
                                         .background(Capsule().fill(tarvik::themed(context, Colors::inverse()))))
        .buttonStyle(TarvikChipButtonStyle{TarvikFeedback::press})
        .accessibilityLabel(title);
}

View TarvikAgentOutputActions::body(ViewContext& context) const
{
    const TarvikStack stack = TarvikStack::forPlatform(platform);
    // The order of the tests matters: a stack that can both publish and run on a device gets
    // publish. One that can do neither gets the full-screen preview, which calls the same
    // onPreview as the first button, so the row still has three.
    View third = stack.canPublishWeb ? filledButton(context, TarvikL10n::s("output.action.publish"), "globe", onPublish)
                 : stack.canRunOnDevice ? filledButton(context, TarvikL10n::s("output.action.run"), "play.fill", onRun)
                                        : filledButton(context, TarvikL10n::s("output.action.preview.full"),
                                                       "arrow.up.left.and.arrow.down.right", onPreview);
    return HStack({.spacing = 8},
                  {outlineButton(context, TarvikL10n::s("output.action.preview"), "iphone", onPreview),
                   outlineButton(context, TarvikL10n::s("output.action.code"), "folder", onCode), std::move(third)});
}
