/*
 * Shows a customer review above a text field and sends the typed answer to App Store Connect. The
 * draft, the busy flag, the failure message and the work object live in the context's state, and
 * body() builds its views from them. A tap on send raises the busy flag and starts a job, which
 * makes the request and hands back a function that either closes the sheet or shows the error. The
 * draft is not cleared on failure, so it can be sent again.
 */
#include "TarvikUI/Publishing/ReviewReplySheet.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Connectors/ConnectorSheetParts.hpp"
#include "TarvikUI/DesignSystem/Sheet.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/DesignSystem/ViewWork.hpp"
#include "TarvikUI/Publishing/ASCClient.hpp"
#include "TarvikUI/Publishing/ASCError.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>

namespace reviewReplySheetViews {

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

} // namespace reviewReplySheetViews

// A rating outside 0 to 5 is clamped: 7 gives five stars, and 0 or less gives an empty text.
// Missing stars are not drawn as outlines.
std::string TarvikReviewReplySheet::stars(std::int64_t rating)
{
    using namespace reviewReplySheetViews;
    std::string text;
    for (std::int64_t star = 0; star < std::clamp<std::int64_t>(rating, 0, 5); ++star)
        text += "\u2605";
    return text;
}

tarvik::views::View TarvikReviewReplySheet::body(tarvik::views::ViewContext& context) const
{
    using namespace reviewReplySheetViews;
    const auto text = context.state<std::string>("text", "");
    const auto busy = context.state<bool>("busy", false);
    const auto failure = context.state<std::optional<std::string>>("failure", std::nullopt);
    const auto work = context.state<std::shared_ptr<TarvikViewWork>>("work", TarvikViewWork::make(context.poster()));
    const Color secondary = tarvik::themed(context, Colors::textSecondary());

    std::vector<View> children{
        VStack({.alignment = HorizontalAlignment::leading, .spacing = 4},
               {Text(stars(review.rating)).font(Typography::caption()), Text(review.title).font(Typography::rowTitle()),
                Text(review.body).font(Typography::body()).foregroundColor(secondary).fixedSize(false, true)})};
    // An existing answer adds this note but does not block sending another.
    if (review.hasResponse)
        children.push_back(
            Text(TarvikL10n::s("appstore.reply.already")).font(Typography::caption()).foregroundColor(secondary));
    children.push_back(TextField("", text, Axis::vertical)
                           .lineLimit(7, 7)
                           .font(Typography::body())
                           .frame({.height = 140, .alignment = Alignment::topLeading})
                           .padding(8)
                           .background(RoundedRectangle(14).fill(tarvik::themed(context, Colors::fillOnSheet())))
                           .accessibilityLabel(TarvikL10n::s("appstore.reply.title")));
    if (failure.get())
        children.push_back(Text(*failure.get())
                               .font(Typography::caption())
                               .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                               .fixedSize(false, true));
    const bool hasText = !tarvik::text::trimmingSpacesAndTabs(text.get()).empty();
    // A reply being sent is sent, even when the sheet is closed meanwhile.
    const auto start = TarvikViewWork::lastingStarter(context, work.get());
    // Copied into locals so that the lambdas below, which capture by value, hold these copies and
    // not a pointer to this view, which may be gone when the job ends.
    const auto dismiss = onDismiss;
    const std::string reviewID = review.id;
    const auto send = [=] {
        // Tested again at the tap, because the button's enabled state dates from the last time
        // body() ran. Raising the busy flag before the job starts makes a second tap return here.
        if (busy.get() || tarvik::text::trimmingSpacesAndTabs(text.get()).empty())
            return;
        busy.set(true);
        failure.set(std::nullopt);
        // The draft is copied at the tap, so later edits do not change what is sent. It goes out
        // as typed; trimming serves only the test for blankness.
        start([=, body = text.get()](std::stop_token stop) -> std::function<void()> {
            try {
                TarvikASCClient::fromStored().reply(reviewID, body, stop);
                return [=] {
                    dismiss();
                    busy.set(false);
                };
            } catch (const TarvikASCError& error) {
                // The message is taken out of the exception now, since the error no longer exists
                // when the returned function runs.
                return [=, message = error.errorDescription()] {
                    failure.set(message);
                    busy.set(false);
                };
            }
        });
    };
    // The opacity follows the text alone: a blank draft dims the button to 0.4, while a reply
    // under way leaves it at full strength but disabled.
    children.push_back(tarvik::connectorSheet::actionButton(context, TarvikL10n::s("appstore.reply.send"), busy.get(),
                                                            hasText ? 1 : 0.4, hasText && !busy.get(), send));
    children.push_back(Text(TarvikL10n::s("appstore.reply.footer"))
                           .font(Typography::caption())
                           .foregroundColor(secondary)
                           .fixedSize(false, true));
    return View(TarvikSheet{TarvikL10n::s("appstore.reply.title"), TarvikSheetLeading::close, onDismiss, std::nullopt,
                            EmptyView(),
                            VStack({.alignment = HorizontalAlignment::leading, .spacing = 16}, std::move(children))
                                .padding(EdgeInsets{.top = 8, .leading = 20, .bottom = 32, .trailing = 20})});
}
