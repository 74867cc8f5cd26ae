/*
 * Draws the list of a person's App Store Connect apps, with one sheet for the key and one for a
 * chosen app. When the screen appears, a check finds out whether a key is kept; if so, the same
 * step goes on to fetch the apps. Slow calls run as started work, and each piece of work returns a
 * closure that applies its result to the screen's state. The views read that state through a
 * bundle of bindings, which closures copy so that they can outlive the call that made them. Both
 * callbacks of the key sheet run the check again, since the key may have changed there.
 */
#include "TarvikUI/Publishing/AppStoreScreen.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/Chip.hpp"
#include "TarvikUI/DesignSystem/ChipButtonStyle.hpp"
#include "TarvikUI/DesignSystem/Row.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/DesignSystem/TopBar.hpp"
#include "TarvikUI/DesignSystem/ViewWork.hpp"
#include "TarvikUI/Publishing/ASCClient.hpp"
#include "TarvikUI/Publishing/ASCError.hpp"
#include "TarvikUI/Publishing/AppSheet.hpp"
#include "TarvikUI/Publishing/ConnectSheet.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Lists.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

namespace appStoreScreenViews {

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

// Holds bindings rather than values, so a copy taken by a button or by running work still reads
// and writes the screen's own state. `body` builds it from named state; the helper views receive
// it by reference and copy out what their actions need.
struct ScreenState {
    // Whether a key is kept: the screen never reads the private key itself, the client does on a worker.
    Binding<bool> keyStored;
    // Whether the keychain has answered `keyStored`: it is asked on a worker, since a keyring may
    // answer slowly or never, and the screen shows a spinner until then.
    Binding<bool> checked;
    // Replaced only when a load succeeds, so a reload or a failure leaves the earlier list in
    // place.
    Binding<std::vector<TarvikASCApp>> apps;
    // True from the start of `load()` until one of its two result closures runs.
    Binding<bool> loading;
    // The message of the last load if it failed. The next load clears it, and while it is set it
    // is shown instead of the list.
    Binding<std::optional<std::string>> failure;
    // Presents the key sheet. The introduction's button and the change-key chip both set it.
    Binding<bool> connecting;
    // The app whose sheet is open, or nothing. It holds the record and not an index, so replacing
    // the list cannot point it at another app.
    Binding<std::optional<TarvikASCApp>> opened;
    // Takes work that receives a stop token and returns a closure. State is set in that closure
    // and not in the work itself.
    std::function<void(TarvikViewWork::Work)> start;

    // Asks the keychain whether a key is kept, then loads the apps when one is.
    void check() const
    {
        // Copies the whole struct, because the work can still be running after the `ScreenState`
        // local in `body` has gone.
        start([state = *this](std::stop_token) -> std::function<void()> {
            // Reduces the answer to a bool, so the closure handed back carries just yes or no.
            const bool stored = TarvikASCCredentials::storedKey().has_value();
            return [state, stored] {
                // The order matters. `keyStored` is set before `checked`, so the spinner does not
                // give way to the introduction when a key exists, and `load()` comes last because
                // it returns at once unless `keyStored` is true.
                state.keyStored.set(stored);
                state.checked.set(true);
                state.load();
            };
        });
    }

    void load() const
    {
        // Without a key the other fields stay as they are, and `loading` is never raised.
        if (!keyStored.get())
            return;
        // Both are set before the work starts, so a retry removes the old message at once instead
        // of when the answer arrives.
        loading.set(true);
        failure.set(std::nullopt);
        start([apps = apps, loading = loading, failure = failure](std::stop_token stop) -> std::function<void()> {
            try {
                // Building the client and fetching both sit inside the try, so a `TarvikASCError`
                // from either one becomes a message on the screen.
                auto found = TarvikASCClient::fromStored().apps(stop);
                return [=] {
                    apps.set(found);
                    loading.set(false);
                };
            } catch (const TarvikASCError& error) {
                // The text is taken from the error here, because the closure runs after this
                // handler has ended and the error is gone.
                return [=, message = error.errorDescription()] {
                    failure.set(message);
                    loading.set(false);
                };
            }
        });
    }
};

View secondaryText(ViewContext& context, const std::string& text)
{
    return Text(text)
        .font(Typography::body())
        .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
        .fixedSize(false, true);
}

// Shown once the check has found no key. Its button merely raises a flag; the sheet itself is
// attached in `body`.
View disconnected(ViewContext& context, const ScreenState& state)
{
    const auto connecting = state.connecting;
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 16},
                  {Text(TarvikL10n::s("appstore.intro.title"))
                       .font(Typography::rowTitle())
                       .foregroundColor(tarvik::themed(context, Colors::textPrimary())),
                   secondaryText(context, TarvikL10n::s("appstore.intro.body")),
                   Button([connecting] { connecting.set(true); },
                          Text(TarvikL10n::s("appstore.connect"))
                              .font(Typography::rowTitle())
                              .foregroundColor(tarvik::themed(context, Colors::textInverse()))
                              .frame({.maxWidth = infinity})
                              .frame({.height = 52})
                              .background(Capsule().fill(tarvik::themed(context, Colors::inverse()))))
                       .buttonStyle(TarvikChipButtonStyle{TarvikFeedback::commit}),
                   Text(TarvikL10n::s("appstore.intro.privacy"))
                       .font(Typography::caption())
                       .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                       .fixedSize(false, true)})
        .padding(EdgeInsets{.top = 12});
}

// The order of the tests decides what shows. With 3 apps listed, a reload keeps the rows up; if it
// fails, the message replaces them; a retry clears the message, so the same 3 rows return while it
// runs.
View connected(ViewContext& context, const ScreenState& state)
{
    const auto& apps = state.apps.get();
    if (state.loading.get() && apps.empty())
        return HStack({.alignment = VerticalAlignment::center, .spacing = 8},
                      {ProgressView(), secondaryText(context, TarvikL10n::s("appstore.loading"))})
            .padding(EdgeInsets{.top = 24});
    // Tested before the empty case, so a failed first load is not reported as an account without
    // apps.
    if (const auto& failure = state.failure.get()) {
        const auto connecting = state.connecting;
        return VStack({.alignment = HorizontalAlignment::leading, .spacing = 12},
                      {Text(*failure)
                           .font(Typography::body())
                           .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                           .fixedSize(false, true),
                       HStack({.spacing = 8},
                              {View(TarvikChip{TarvikL10n::s("appstore.retry"), std::nullopt, false, false,
                                               TarvikFeedback::press, [state] { state.load(); }}),
                               View(TarvikChip{TarvikL10n::s("appstore.changekey"), std::nullopt, false, false,
                                               TarvikFeedback::press, [connecting] { connecting.set(true); }})})})
            .padding(EdgeInsets{.top = 16});
    }
    // Neither loading nor failed at this point, so the empty list is the answer itself.
    if (apps.empty())
        return VStack({.alignment = HorizontalAlignment::leading, .spacing = 12},
                      {Text(TarvikL10n::s("appstore.empty.title"))
                           .font(Typography::rowTitle())
                           .foregroundColor(tarvik::themed(context, Colors::textPrimary())),
                       secondaryText(context, TarvikL10n::s("appstore.empty.body"))})
            .padding(EdgeInsets{.top = 24});
    std::vector<View> rows;
    for (std::size_t index = 0; index < apps.size(); ++index) {
        const TarvikASCApp& app = apps[index];
        const auto opened = state.opened;
        // The action captures `app` by value although it is a reference here, so it stays valid
        // when the list is replaced. The hairline separates rows: of 3 apps, indexes 0 and 1 get
        // one and index 2 does not.
        TarvikRow row{.icon = SystemImage("app.dashed"),
                      .title = app.name,
                      .subtitle = app.bundleID,
                      .trailing = TarvikRowTrailing::chevron(),
                      .showsHairline = index + 1 < apps.size(),
                      .edgePadding = 16,
                      .action = [opened, app] { opened.set(app); }};
        // Identity comes from the app's id and not its position, so a row stays tied to its app if
        // the order changes.
        rows.push_back(View(std::move(row)).id(app.id));
    }
    return VStack({.spacing = 0}, std::move(rows));
}

} // namespace appStoreScreenViews

tarvik::views::View TarvikAppStoreScreen::body(tarvik::views::ViewContext& context) const
{
    using namespace appStoreScreenViews;
    // Kept in state so that the work object outlasts this call. The starter and the sheets must be
    // given the same one.
    const auto work = context.state<std::shared_ptr<TarvikViewWork>>("work", TarvikViewWork::make(context.poster()));
    const ScreenState state{
        .keyStored = context.state<bool>("keyStored", false),
        .checked = context.state<bool>("checked", false),
        .apps = context.state<std::vector<TarvikASCApp>>("apps", {}),
        .loading = context.state<bool>("loading", false),
        .failure = context.state<std::optional<std::string>>("failure", std::nullopt),
        .connecting = context.state<bool>("connecting", false),
        .opened = context.state<std::optional<TarvikASCApp>>("opened", std::nullopt),
        .start = TarvikViewWork::starter(work.get()),
    };
    // `checked` is asked first, because `keyStored` starts as false and means nothing until the
    // check has answered.
    const View content = VStack({.alignment = HorizontalAlignment::leading, .spacing = 16},
                                {Text(TarvikL10n::s("appstore.title"))
                                     .font(Typography::title())
                                     .tracking(-0.4)
                                     .foregroundColor(tarvik::themed(context, Colors::textPrimary())),
                                 !state.checked.get()    ? View(ProgressView().padding(EdgeInsets{.top = 24}))
                                 : state.keyStored.get() ? connected(context, state)
                                                         : disconnected(context, state)})
                             .padding(EdgeInsets{.top = 8, .leading = 20, .bottom = 32, .trailing = 20});
    // The check hangs on `onAppear` and not on `body`, so building the view again does not start
    // another request.
    const View screen =
        VStack({.spacing = 0},
               {View(TarvikTopBar{TarvikBarPill::none(), std::nullopt, false, TarvikIconGlyph::menu(), onMenu}),
                ScrollView(content.frame({.maxWidth = infinity, .alignment = Alignment::leading}))})
            .background(View(tarvik::themed(context, Colors::canvas())).ignoresSafeArea())
            .onAppear([state] { state.check(); })
            .sheet(state.connecting,
                   [state] {
                       return View(TarvikASCConnectSheet{[state] {
                                                             // Closes the sheet, then checks again; a newly kept
                                                             // key then leads straight to loading the apps.
                                                             state.connecting.set(false);
                                                             state.check();
                                                         },
                                                         [state] {
                                                             state.connecting.set(false);
                                                             // A forgotten key takes the screen back to its introduction.
                                                             state.check();
                                                         }})
                           .presentationDetents({PresentationDetent::large()})
                           .presentationCornerRadius(TarvikTokens::Radii::sheet)
                           .presentationDragIndicator(Visibility::hidden);
                   })
            .sheet<TarvikASCApp>(
                state.opened, [](const TarvikASCApp& app) { return app.id; },
                [opened = state.opened, fetcher = pageFetcher](const TarvikASCApp& app) {
                    // Clearing `opened` is what closes this sheet. The fetcher was copied into the
                    // closure, so it does not depend on this screen value staying alive.
                    return View(TarvikASCAppSheet{app, [opened] { opened.set(std::nullopt); }, fetcher})
                        .presentationDetents({PresentationDetent::large()})
                        .presentationCornerRadius(TarvikTokens::Radii::sheet)
                        .presentationDragIndicator(Visibility::hidden);
                });
    // What the sheets send or keep is finished by the screen, which outlives them.
    return TarvikViewWork::lendingToSheets(screen, work.get());
}
