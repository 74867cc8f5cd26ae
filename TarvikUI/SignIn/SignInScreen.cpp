/*
 * Builds a sign-in screen with a Google button, an e-mail address that is sent a code, and an
 * optional way to skip. The body keeps the typed text, the busy flag, the last problem and the
 * code-sent flag in view state and hands bindings or plain values to the free functions that lay
 * out the parts. Taps run callbacks made in the body, which pass the work to the owner's
 * connection together with a function for reporting the outcome. That report releases the buttons
 * and shows a problem or, after a code was sent, brings up the code row. No sign-in work happens
 * here.
 */
#include "TarvikUI/SignIn/SignInScreen.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/ChipButtonStyle.hpp"
#include "TarvikUI/DesignSystem/Glass.hpp"
#include "TarvikUI/DesignSystem/Motion.hpp"
#include "TarvikUI/DesignSystem/MotionModifier.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/PhoneStart/Mark.hpp"
#include "TarvikViews/Canvas.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Path.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

// The screen's parts; the view names are used unqualified only in here.
namespace signInScreenViews {
using namespace tarvik::views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

// Shared by the two text fields and the send button's label, so all three get the same height and
// fill.
View capsuleField(View field, const ViewContext& context)
{
    // The padding and height come before the background, so the capsule is drawn around the padded
    // box and not tightly around the text.
    return field.padding(Edge::horizontal, 16)
        .frame({.height = 52})
        .background(Capsule().fill(tarvik::themed(context, Colors::fillOnCanvas())));
}

// The Google button, shown faint: it says whether sign-in through Google is set up.
View signInGoogleButton(const ViewContext& context, std::function<void()> startGoogle, bool busy)
{
    // Holds the context by reference, so it may be used only while the view is being built and
    // must not be captured by a callback that runs later.
    const auto color = [&context](const tarvik::NamedColor& named) { return tarvik::themed(context, named); };
    return Button(std::move(startGoogle),
                  HStack({.alignment = VerticalAlignment::center, .spacing = 8},
                         {View(TarvikGoogleGlyph{18}), Text(TarvikL10n::s("auth.google")).font(Typography::rowTitle())})
                      .foregroundColor(color(Colors::textPrimary()))
                      .frame({.maxWidth = infinity})
                      .frame({.height = 52})
                      .background(tarvikGlass(View(Color::clear), TarvikGlassStyle::regularInteractive, Capsule()))
                      .opacity(0.45))
        .buttonStyle(TarvikChipButtonStyle{TarvikFeedback::commit})
        .disabled(busy)
        .accessibilityHint(TarvikL10n::s("auth.google.unconfigured"));
}

// What is typed to sign in with an e-mail address.
struct SignInFields {
    // These bindings point at the screen's own state, so what is typed here is what the send and
    // verify callbacks read when tapped.
    Binding<std::string> email;
    // Handed to the owner exactly as typed; only the address is trimmed.
    Binding<std::string> code;
    Binding<bool> emailFocused;
};

// The address with its send button and, once a code was sent, the code with its verify button.
View signInEmailBlock(const ViewContext& context, const SignInFields& fields, bool codeSent, bool busy,
                      std::function<void()> sendCode, std::function<void()> verify)
{
    const auto color = [&context](const tarvik::NamedColor& named) { return tarvik::themed(context, named); };
    // Worked out again from the current text on each build, so the send button follows the typing.
    const bool sendable = TarvikSignInScreen::emailLooksValid(fields.email.get());
    // A failed address check both dims and disables the send button, while busy only disables it.
    // The button stays after the first code and then offers to send another.
    View emailRow = HStack({.alignment = VerticalAlignment::center, .spacing = 8},
                           {capsuleField(TextField(TarvikL10n::s("auth.email.placeholder"), fields.email)
                                             .font(Typography::body())
                                             .focused(fields.emailFocused),
                                         context),
                            Button(std::move(sendCode),
                                   capsuleField(Text(TarvikL10n::s(codeSent ? "auth.email.resend" : "auth.email.send"))
                                                    .font(Typography::rowTitle())
                                                    .foregroundColor(color(Colors::textPrimary())),
                                                context)
                                       .opacity(sendable ? 1 : 0.4))
                                .buttonStyle(TarvikChipButtonStyle{TarvikFeedback::press})
                                .disabled(!sendable || busy)});
    std::vector<View> emailParts{emailRow};
    if (codeSent) {
        // Six is a minimum and not an exact length: "12345" keeps the button disabled, while six
        // or more characters enable it. Characters are counted as graphemes, not bytes, so one
        // that takes several bytes counts once.
        const bool codeComplete = tarvik::text::graphemeCount(fields.code.get()) >= 6;
        emailParts.push_back(
            HStack(
                {.alignment = VerticalAlignment::center, .spacing = 8},
                {capsuleField(TextField(TarvikL10n::s("auth.code.placeholder"), fields.code).font(Typography::code()),
                              context),
                 Button(std::move(verify), Text(TarvikL10n::s("auth.code.verify"))
                                               .font(Typography::rowTitle())
                                               .foregroundColor(color(Colors::textInverse()))
                                               .padding(Edge::horizontal, 16)
                                               .frame({.height = 52})
                                               .background(Capsule().fill(color(Colors::inverse())))
                                               .opacity(codeComplete ? 1 : 0.4))
                     .buttonStyle(TarvikChipButtonStyle{TarvikFeedback::commit})
                     .disabled(!codeComplete || busy)})
                .transition(Transition::opacityTransition()));
    }
    // The animation is tied to codeSent, the value that adds the code row, so the row's opacity
    // transition has a change to run on. The reduce-motion setting is passed along with it.
    return tarvikAnimation(VStack({.alignment = HorizontalAlignment::center, .spacing = 8}, std::move(emailParts)),
                           TarvikMotion::snap, context.env<ReduceMotionKey>(), codeSent);
}

// The mark, the title and the short text above the buttons.
View signInHeader(const ViewContext& context)
{
    const auto color = [&context](const tarvik::NamedColor& named) { return tarvik::themed(context, named); };
    // The stack around this header centres its children, so the header is widened to the full
    // width and aligned to the leading edge itself.
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 12},
                  {View(TarvikMark{48}),
                   Text(TarvikL10n::s("auth.title"))
                       .font(Typography::title())
                       .tracking(-0.4)
                       .foregroundColor(color(Colors::textPrimary()))
                       .fixedSize(false, true),
                   Text(TarvikL10n::s("auth.body"))
                       .font(Typography::body())
                       .foregroundColor(color(Colors::textSecondary()))
                       .fixedSize(false, true)})
        .frame({.maxWidth = infinity, .alignment = Alignment::leading});
}

} // namespace signInScreenViews

bool TarvikSignInScreen::emailLooksValid(std::string_view email)
{
    const std::string trimmed = tarvik::text::trimmingWhitespace(email);
    const auto at = trimmed.find('@');
    // The test for npos has to come first, since at + 1 means a position after the "@" only when
    // one was found.
    return at != std::string::npos && at != 0 && trimmed.find('.', at + 1) != std::string::npos;
}

// Reads the state, builds the callbacks around it and then stacks the parts. The callbacks run
// after this call has returned, so they capture bindings and copies by value, never the context.
tarvik::views::View TarvikSignInScreen::body(tarvik::views::ViewContext& context) const
{
    using namespace signInScreenViews;
    Binding<std::optional<std::string>> error = context.state<std::optional<std::string>>("error", std::nullopt);
    const Binding<bool> busyState = context.state<bool>("busy", false);
    // A snapshot for this build; the callbacks write through the binding instead.
    const bool busy = busyState.get();
    Binding<std::string> email = context.state<std::string>("email", "");
    Binding<std::string> code = context.state<std::string>("code", "");
    // Nothing here sets this back to false, so the code row stays in place when sending another
    // code fails.
    const Binding<bool> codeSentState = context.state<bool>("codeSent", false);
    const bool codeSent = codeSentState.get();
    Binding<bool> emailFocused = context.state<bool>("emailFocused", false);
    const auto color = [&context](const tarvik::NamedColor& named) { return tarvik::themed(context, named); };

    // A step handed to the owner holds the buttons until the owner reports how it went.
    const auto begin = [busyState, error] {
        // Must run before the owner is called: an owner that reports at once would otherwise have
        // its result overwritten, leaving the buttons disabled and the problem cleared.
        busyState.set(true);
        error.set(std::nullopt);
    };
    // Makes the function the owner calls when a step is over. No value means success; a text means
    // failure and is shown as it is. Until it is called the buttons stay disabled, so the owner
    // has to report failures too.
    const auto ended = [busyState, error](std::function<void()> succeeded) -> Done {
        return [busyState, error, succeeded](std::optional<std::string> problem) {
            busyState.set(false);
            // Stored on success as well, where the empty value leaves no message showing.
            error.set(problem);
            if (!problem && succeeded)
                succeeded();
        };
    };
    // Copied so that the callbacks hold their own connection and do not reach back into this view
    // value.
    const std::optional<Connection> owner = connection;
    // Without an owner, Google sign-in is not connected on this screen: the button says so.
    const auto startGoogle = [owner, error, begin, ended] {
        // Both the connection and its single handlers may be missing. This check comes before
        // begin, so a tap that leads nowhere does not leave the screen busy.
        if (!owner || !owner->google) {
            error.set(TarvikL10n::s("auth.supabase.unconfigured"));
            return;
        }
        begin();
        // No follow-up is given, here or in verify: success only releases the buttons, and leaving
        // the screen is up to the owner.
        owner->google(ended(nullptr));
    };
    const auto sendCode = [owner, email, codeSentState, begin, ended] {
        if (!owner || !owner->sendCode)
            return;
        begin();
        // The address is read at the moment of the tap and trimmed in the same way as in the check
        // that enabled the button. The code row is opened only by a successful report, not by the
        // tap.
        owner->sendCode(tarvik::text::trimmingWhitespace(email.get()),
                        ended([codeSentState] { codeSentState.set(true); }));
    };
    const auto verify = [owner, email, code, begin, ended] {
        if (!owner || !owner->verify)
            return;
        begin();
        owner->verify(tarvik::text::trimmingWhitespace(email.get()), code.get(), ended(nullptr));
    };
    View emailBlock = signInEmailBlock(context, {email, code, emailFocused}, codeSent, busy, sendCode, verify);

    std::vector<View> controls{signInGoogleButton(context, startGoogle, busy), emailBlock};
    // Present only while there is a problem, and placed below the sign-in controls and above the
    // skip button and footer.
    if (error.get())
        controls.push_back(Text(*error.get())
                               .font(Typography::caption())
                               .foregroundColor(color(Colors::textPrimary()))
                               .multilineTextAlignment(TextAlignment::center)
                               .fixedSize(false, true)
                               .padding(Edge::top, 4));
    // Without a skip callback the button is left out altogether. It is not tied to busy, so it can
    // still be tapped while a step is running.
    if (onSkip)
        controls.push_back(Button(*onSkip, Text(TarvikL10n::s("auth.later"))
                                               .font(Typography::rowTitle())
                                               .foregroundColor(color(Colors::textSecondary()))
                                               .frame({.maxWidth = infinity})
                                               .frame({.height = 52}))
                               .buttonStyle(TarvikChipButtonStyle{TarvikFeedback::press}));
    controls.push_back(Text(TarvikL10n::s("auth.footer"))
                           .font(Typography::caption())
                           .foregroundColor(color(Colors::textSecondary()))
                           .multilineTextAlignment(TextAlignment::center)
                           .fixedSize(false, true)
                           .padding(Edge::top, 8));

    // The background follows the padding and the full-size frame, so the canvas colour also covers
    // the margins.
    return VStack({.alignment = HorizontalAlignment::center, .spacing = 0},
                  {Spacer(0), signInHeader(context), Spacer(32),
                   VStack({.alignment = HorizontalAlignment::center, .spacing = 8}, std::move(controls))})
        .padding(EdgeInsets{.top = 0, .leading = 20, .bottom = 24, .trailing = 20})
        .frame({.maxWidth = infinity, .maxHeight = infinity})
        .background(color(Colors::canvas()))
        .ignoresSafeArea();
}

// Draws the "G" as a stroked arc and a bar, with all measures taken from the canvas width so that
// it scales with size. It is hidden from accessibility because the button's text already names the
// service.
tarvik::views::View TarvikGoogleGlyph::body(tarvik::views::ViewContext& context) const
{
    using namespace tarvik::views;
    // Resolved here and captured by value, so the drawing function needs no context when it runs.
    const Color ink = tarvik::themed(context, TarvikTokens::Colors::textPrimary());
    return Canvas([ink](GraphicsContext& graphics, Size canvas) {
               const double lineWidth = 0.22 * canvas.width;
               // The diameter of the stroke's centre line. At size 18 the line is 3.96 wide and
               // this is 14.04, so the radius of 7.02 plus half the line, 1.98, comes to exactly
               // 9, and the stroke touches the edge without being cut off.
               const double inner = canvas.width - lineWidth;
               const Point centre{canvas.width / 2, canvas.height / 2};
               const StrokeStyle stroke{.lineWidth = lineWidth, .lineCap = LineCap::butt};
               // Angles grow clockwise on screen, so the opening of the "G" sits at the upper right.
               Path arc;
               arc.addArc(centre, inner / 2, Angle::degrees(-18), Angle::degrees(295), true);
               graphics.stroke(arc, ink, stroke);
               Path bar;
               // Starts just right of the centre and ends on the arc's centre line: at size 18 it
               // runs from about 9.84 to 16.02, which is 9 + 7.02.
               bar.moveTo({centre.x + 0.06 * inner, centre.y});
               bar.lineTo({canvas.width - lineWidth / 2, centre.y});
               graphics.stroke(bar, ink, stroke);
           })
        .frame({.width = size, .height = size})
        .accessibilityHidden();
}
