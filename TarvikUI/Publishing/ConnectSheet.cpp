/*
 * Draws the sheet for an App Store Connect key and runs its three slow jobs: reading the kept key,
 * testing a typed one and forgetting the kept one. Each job runs as work that returns a closure,
 * and the view state is changed in that closure rather than in the work. The sheet first shows a
 * spinner while the keychain is read, then the form. Testing and forgetting share one busy flag,
 * so one cannot start while the other is under way. A key is stored only after it has listed the
 * apps.
 */
#include "TarvikUI/Publishing/ConnectSheet.hpp"

#include "TarvikPlatform/Sleep.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Supabase/HostedRequest.hpp"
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

namespace ascConnectSheetViews {

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

View fieldLabel(ViewContext& context, const std::string& title)
{
    return Text(title)
        .font(Typography::sectionLabel())
        .foregroundColor(tarvik::themed(context, Colors::textSecondary()));
}

// Writes straight into the binding as the person types, so whoever reads that binding later sees
// the current text.
View field(ViewContext& context, const std::string& title, const std::string& placeholder, Binding<std::string> text)
{
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8},
                  {fieldLabel(context, title),
                   TextField(placeholder, text)
                       .font(Typography::code())
                       .padding(12)
                       .frame({.maxWidth = infinity, .alignment = Alignment::leading})
                       .background(RoundedRectangle(14).fill(tarvik::themed(context, Colors::fillOnSheet())))});
}

// The private key's label, a note when one is kept, and the field it is pasted into.
View privateKeyBlock(ViewContext& context, bool stored, const Binding<std::string>& pem)
{
    // Built as a list because the note is there only when a key is kept.
    std::vector<View> keyBlock{fieldLabel(context, TarvikL10n::s("asc.field.p8"))};
    if (stored)
        keyBlock.push_back(Text(TarvikL10n::s("asc.connect.stored"))
                               .font(Typography::caption())
                               .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                               .fixedSize(false, true));
    // The limit of six lines at both ends keeps the field one size however long the pasted key is.
    // Its placeholder is empty, so the accessibility label is what names the field to a screen
    // reader.
    keyBlock.push_back(TextField("", pem, Axis::vertical)
                           .lineLimit(6, 6)
                           .font(Typography::code())
                           .frame({.height = 130, .alignment = Alignment::topLeading})
                           .padding(8)
                           .background(RoundedRectangle(14).fill(tarvik::themed(context, Colors::fillOnSheet())))
                           .accessibilityLabel(TarvikL10n::s("asc.field.p8")));
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8}, std::move(keyBlock));
}

// What is typed into the sheet.
struct TypedCredentials {
    // These are bindings and not strings, so the test reads what stands in the fields when the
    // button is pressed, not what stood there when the button was drawn.
    Binding<std::string> keyID;
    Binding<std::string> issuerID;
    Binding<std::string> pem;
};

// How a test shows: under way, and what it found or why it failed.
struct TestShown {
    // Also set while a kept key is being forgotten, which blocks a test for that time.
    Binding<bool> busy;
    // At most one of the result and the failure is set: a new test clears both before it starts
    // and its end fills one.
    Binding<std::optional<std::string>> result;
    Binding<std::optional<std::string>> failure;
};

// Tests the typed key by listing the apps it reaches; a key that works is kept and the owner told,
// even when the sheet was closed meanwhile.
std::function<void()> testCredentials(std::function<void(TarvikViewWork::Work)> start, std::function<void()> connected,
                                      TypedCredentials typed, TestShown shown)
{
    // Everything is captured by value, because the action and the work it starts may run after the
    // call that made them has returned.
    return [=] {
        // Checked again here although the button is disabled in the same cases, since the button
        // shows the state of the last drawing and a second press may come before the next one.
        if (!TarvikASCConnectSheet::canTest(typed.keyID.get(), typed.pem.get()) || shown.busy.get())
            return;
        shown.busy.set(true);
        shown.result.set(std::nullopt);
        shown.failure.set(std::nullopt);
        // Taken once, before the work starts, so the key that is stored is the very key that was
        // tested, even if the person goes on typing meanwhile.
        const TarvikASCCredentials credentials(typed.keyID.get(), typed.issuerID.get(), typed.pem.get());
        start([=](std::stop_token stop) -> std::function<void()> {
            try {
                // This call is the proof. When it throws, the line that stores the key is skipped
                // and whatever was kept before stays untouched. An empty list is not an error: a
                // key that reaches no app is stored too, and the message then counts 0.
                const auto apps = TarvikASCClient(credentials, tarvik::hosted::sharedSession()).apps(stop);
                credentials.store();
                const std::string message = TarvikL10n::s("asc.connect.ok", {static_cast<int>(apps.size())});
                return [=] {
                    shown.result.set(message);
                    // Cleared before the pause below, so the form is usable again while the
                    // message is in view.
                    shown.busy.set(false);
                    // The success stays in view a moment before the owner moves on.
                    start([=](std::stop_token wait) -> std::function<void()> {
                        // The wait is work of its own, so the closure that shows the message
                        // returns at once. The owner's callback is handed back as this work's
                        // closure and so runs where the state changes run, not on the sleeping
                        // worker.
                        tarvik::sleepFor(std::chrono::milliseconds(600), wait);
                        return connected;
                    });
                };
            } catch (const TarvikASCError& error) {
                // The text is taken out while the error is at hand, so the closure carries a plain
                // string and not the exception.
                return [=, message = error.errorDescription()] {
                    shown.failure.set(message);
                    shown.busy.set(false);
                };
            }
        });
    };
}

} // namespace ascConnectSheetViews

bool TarvikASCConnectSheet::canTest(const std::string& keyID, const std::string& pem)
{
    using namespace ascConnectSheetViews;
    // The issuer ID is not asked for, so a key without one can be tested. A key ID of two spaces
    // trims to nothing and fails; so does a private key made of line feeds alone.
    return !tarvik::text::trimmingSpacesAndTabs(keyID).empty() &&
           !tarvik::text::trimmingWhitespaceAndNewlines(pem).empty();
}

// Draws one of two forms, chosen by the loaded flag. All the state is looked up before that
// choice, so both forms work on the same entries.
tarvik::views::View TarvikASCConnectSheet::body(tarvik::views::ViewContext& context) const
{
    using namespace ascConnectSheetViews;
    namespace parts = tarvik::connectorSheet;
    // The keychain is asked once, on a worker when the sheet appears, since a keyring may answer
    // slowly or never; the private key stays where it is.
    const auto loaded = context.state<bool>("loaded", false);
    const auto stored = context.state<std::optional<TarvikASCStoredKey>>("stored", std::nullopt);
    const auto keyID = context.state<std::string>("keyID", "");
    const auto issuerID = context.state<std::string>("issuerID", "");
    // Starts empty and is not filled from the keychain. With a key kept, the ID fields are filled
    // but the test button stays off until a private key is pasted again.
    const auto pem = context.state<std::string>("pem", "");
    const auto busy = context.state<bool>("busy", false);
    const auto result = context.state<std::optional<std::string>>("result", std::nullopt);
    const auto failure = context.state<std::optional<std::string>>("failure", std::nullopt);
    const auto work = context.state<std::shared_ptr<TarvikViewWork>>("work", TarvikViewWork::make(context.poster()));
    const bool testable = canTest(keyID.get(), pem.get());

    std::vector<View> children{Text(TarvikL10n::s("asc.connect.intro"))
                                   .font(Typography::body())
                                   .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                                   .fixedSize(false, true)};
    // Captures by reference, which holds because it is called only before this method returns.
    // Both forms go through it and so share title, close action and padding.
    const auto sheet = [&](std::vector<View> content) {
        return View(TarvikSheet{TarvikL10n::s("asc.connect.title"), TarvikSheetLeading::close, onDismiss, std::nullopt,
                                EmptyView(),
                                VStack({.alignment = HorizontalAlignment::leading, .spacing = 16}, std::move(content))
                                    .padding(EdgeInsets{.top = 8, .leading = 20, .bottom = 32, .trailing = 20})});
    };
    if (!loaded.get()) {
        // This starter is tied to the sheet's own work, unlike the lasting one below: a read has
        // no use once the sheet is gone.
        const auto read = TarvikViewWork::starter(work.get());
        // The read hangs on the spinner's appearance and not on the drawing, so drawing the sheet
        // again does not start another one. Once loaded is true the spinner is no longer built.
        children.push_back(ProgressView().frame({.maxWidth = infinity, .minHeight = 80}).onAppear([=] {
            read([=](std::stop_token) -> std::function<void()> {
                auto kept = TarvikASCCredentials::storedKey();
                return [=] {
                    // With nothing kept, the ID fields are left as they are and the form opens
                    // blank.
                    if (kept) {
                        keyID.set(kept->keyID);
                        issuerID.set(kept->issuerID);
                    }
                    stored.set(kept);
                    // Set last, so a drawing that finds it true also finds the kept key and the
                    // filled fields.
                    loaded.set(true);
                };
            });
        }));
        return sheet(std::move(children));
    }
    children.push_back(field(context, TarvikL10n::s("asc.field.keyid"), "ABCD1234EF", keyID));
    children.push_back(
        field(context, TarvikL10n::s("asc.field.issuer"), TarvikL10n::s("asc.field.issuer.placeholder"), issuerID));
    children.push_back(privateKeyBlock(context, stored.get().has_value(), pem));
    const auto iconFont = Font::system(15, Font::Weight::medium);
    if (result.get())
        children.push_back(
            parts::statusLine(context, "checkmark.circle", *result.get(), Typography::caption(), iconFont));
    else if (failure.get())
        children.push_back(
            parts::statusLine(context, "exclamationmark.circle", *failure.get(), Typography::caption(), iconFont));

    // A test goes on when the sheet is closed: a key that works is still kept and the owner told.
    const auto start = TarvikViewWork::lastingStarter(context, work.get());
    // Running work and missing input both disable the button, but only missing input lowers the
    // value to 0.4; during a test it stays 1.
    children.push_back(parts::actionButton(
        context, TarvikL10n::s("asc.connect.test"), busy.get(), testable ? 1 : 0.4, testable && !busy.get(),
        testCredentials(start, onConnected, {keyID, issuerID, pem}, {busy, result, failure})));
    if (stored.get()) {
        const auto dismiss = onDismiss;
        // Forgotten on a worker that outlives the sheet; the sheet closes once the key is gone, so
        // that the screen behind it asks the keychain afterwards.
        children.push_back(parts::plainWideButton(context, TarvikL10n::s("asc.connect.forget"), [start, busy, dismiss] {
            if (busy.get())
                return;
            // Not set back here, because the closure that follows dismisses the sheet; until then
            // neither button starts anything.
            busy.set(true);
            start([dismiss](std::stop_token) -> std::function<void()> {
                TarvikASCCredentials::forget();
                return dismiss;
            });
        }));
    }
    children.push_back(Text(TarvikL10n::s("asc.connect.footer"))
                           .font(Typography::caption())
                           .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                           .fixedSize(false, true));
    return sheet(std::move(children));
}
