/*
 * Builds the sheet for opening a shared app on a phone, wholly from the values its owner sets. The
 * body first decides whether the link works on this computer alone, since that picks the hint and
 * later drops the QR code. One of three middles follows: the failure, the waiting state, or the
 * link. The two action buttons and the close button are added in each of these states, so their
 * callbacks can arrive before a link exists.
 */
#include "TarvikUI/Sharing/RunOnDeviceSheet.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/ChipButtonStyle.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/Sharing/QRCode.hpp"
#include "TarvikUI/Sharing/ShareClient.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Navigation.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"
#include "TarvikViews/Toolbar.hpp"

using namespace tarvik::views;

namespace {

using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

// The height of 200 is also that of the waiting block, so the buttons below stay near their place
// when waiting turns into failure. The text keeps its full height and wraps within the side
// padding, so a long message is not cut to one line.
View runFailureBlock(const ViewContext& context, const std::string& failure)
{
    return VStack({.alignment = HorizontalAlignment::center, .spacing = 8},
                  {SystemImage("exclamationmark.triangle")
                       .font(Font::system(26, Font::Weight::light))
                       .foregroundColor(tarvik::themed(context, Colors::textSecondary())),
                   Text(failure)
                       .font(Typography::caption())
                       .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                       .multilineTextAlignment(TextAlignment::center)
                       .fixedSize(false, true)
                       .id("run.failure")})
        .frame({.height = 200})
        .padding(EdgeInsets{.leading = 16, .trailing = 16});
}

View runPreparingBlock(const ViewContext& context)
{
    return VStack({.alignment = HorizontalAlignment::center, .spacing = 12},
                  {ProgressView(), Text(TarvikL10n::s("run.preparing"))
                                       .font(Typography::caption())
                                       .foregroundColor(tarvik::themed(context, Colors::textSecondary()))})
        .frame({.height = 200});
}

// The link's QR code, for the phone's camera, on white in light and dark appearance alike.
View runCodePicture(const std::string& link, const std::string& documentName)
{
    // Encoding gives nothing for a link too long for a QR code. A plain symbol then fills the same
    // square, and the link's text below remains the way to use it.
    const auto code = TarvikQRCode::encode(link);
    // The symbol is a fixed black rather than a themed colour because the card behind it is white
    // in dark appearance too.
    const View picture = code ? View(TarvikQRCodeView{*code})
                              : SystemImage("qrcode").font(Font::system(180)).foregroundColor(Color::black);
    // The order of the modifiers sets the sizes: the code is drawn in a 200-point square, the
    // padding adds 12 on each side, and the white card behind both is 224 points wide.
    return picture.frame({.width = 200, .height = 200})
        .padding(12)
        .background(RoundedRectangle(18).fill(Color::white))
        .accessibilityLabel(TarvikL10n::s("run.qr.a11y", {documentName}))
        .id("run.qr");
}

} // namespace

View TarvikRunOnDeviceSheet::body(ViewContext& context) const
{
    // A link the backend serves only to this computer cannot be opened on a phone: no code to scan.
    const bool onlyHere = shareURL && TarvikShareClient::opensOnlyHere(*shareURL);
    // While there is no link, onlyHere is false, so the waiting and failed states show the general
    // hint. The list is then filled from top to bottom, and the order of the calls is the order on
    // screen.
    std::vector<View> items{Text(TarvikL10n::s(onlyHere ? "run.hint.thisComputer" : "run.hint.nodesv"))
                                .font(Typography::caption())
                                .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                                .multilineTextAlignment(TextAlignment::center)
                                .fixedSize(false, true)
                                .padding(EdgeInsets{.leading = 16, .trailing = 16})};
    // A failure is tested first, so it is shown even when a link is also set. The waiting state
    // therefore means that neither of the two has arrived, and the last branch may read the link
    // without another test.
    if (failure)
        items.push_back(runFailureBlock(context, *failure));
    else if (!shareURL)
        items.push_back(runPreparingBlock(context));
    else {
        if (!onlyHere)
            items.push_back(runCodePicture(*shareURL, documentName));
        // The link is shown as selectable text even without a code above it, so a link for this
        // computer can still be copied.
        items.push_back(Text(*shareURL)
                            .font(Typography::caption())
                            .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                            .multilineTextAlignment(TextAlignment::center)
                            .textSelection(TextSelectability::enabled)
                            .fixedSize(false, true)
                            .padding(EdgeInsets{.leading = 16, .trailing = 16})
                            .id("run.link"));
    }
    const View open = Button(onOpenInTarvik,
                             Text(TarvikL10n::s("run.action.open"))
                                 .font(Typography::rowTitle())
                                 .foregroundColor(tarvik::themed(context, Colors::textInverse()))
                                 .frame({.height = 44, .maxWidth = infinity})
                                 .background(Capsule().fill(tarvik::themed(context, Colors::inverse()))))
                          .buttonStyle(TarvikChipButtonStyle{TarvikFeedback::press})
                          .id("run.open");
    const View share = Button(onShare, Text(TarvikL10n::s("run.action.share"))
                                           .font(Typography::rowTitle())
                                           .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                                           .frame({.height = 44, .maxWidth = infinity})
                                           .overlay(Capsule().stroke(tarvik::themed(context, Colors::border()), 1)))
                           .buttonStyle(TarvikChipButtonStyle{TarvikFeedback::press})
                           .id("run.share");
    // The two buttons form a stack of their own so that they sit 8 points apart, while the sheet's
    // other items are 24 apart.
    items.push_back(VStack({.alignment = HorizontalAlignment::center, .spacing = 8}, {open, share})
                        .padding(EdgeInsets{.leading = 16, .trailing = 16}));
    // The spacer takes the height left over and keeps the items at the top; without it the stack
    // would be centred in the full-height frame.
    items.push_back(Spacer());
    const View root = VStack({.alignment = HorizontalAlignment::center, .spacing = 24}, std::move(items))
                          .padding(EdgeInsets{.top = 16})
                          .frame({.maxWidth = infinity, .maxHeight = infinity})
                          .background(tarvik::themed(context, Colors::canvas()))
                          .ignoresSafeArea();
    const auto close = onClose;
    return NavigationStack(
        root.navigationTitle(TarvikL10n::s("run.title"))
            .toolbar({{ToolbarItemPlacement::cancellationAction,
                       Button(close, SystemImage("xmark").font(Font::system(14, Font::Weight::semibold)))
                           .accessibilityLabel(TarvikL10n::s("run.close"))
                           .id("run.close")}}));
}
