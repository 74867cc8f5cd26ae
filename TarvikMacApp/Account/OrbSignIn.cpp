/*
 * Draws the sign-in screen from the stage of the sign-in object, which decides what is shown; the
 * views hold only the typed text and the focus. A button or Return calls the sign-in object, and
 * the step changes when its stage does. The stage's text is read according to its kind: the
 * address once a code was sent, the message after a failure. The restoring screen uses the same
 * page, so the heading stays in place when one screen follows the other.
 */
#include "TarvikMacApp/Account/OrbSignIn.hpp"

#include "TarvikMacApp/Account/CodeField.hpp"
#include "TarvikMacApp/AccountStore/OrbAuth.hpp"
#include "TarvikMacApp/AgentArt/AgentFace.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

// The screen's parts; the view names are used unqualified only in here.
namespace orbSignInViews {
using namespace tarvik::views;
using Stage = TarvikOrbAuth::Stage;

// Return is left to the caller, which adds its own onSubmit to the view that comes back.
View signInField(const std::string& placeholder, Binding<std::string> text, Binding<bool> focused)
{
    return TextField(placeholder, std::move(text))
        .font(Font::system(15))
        .focused(std::move(focused))
        .padding(Edge::horizontal, 18)
        .frame({.height = 46})
        .background(Capsule().fill(Dad::panelWarm))
        .overlay(Capsule().stroke(Dad::hairline, 1));
}

View signInPrimary(const std::string& title, std::function<void()> action)
{
    // The label is widened and given its height before the capsule is put behind it, so the
    // capsule fills the column and does not hug the title.
    return Button(std::move(action), Text(title)
                                         .font(Font::system(15, Font::Weight::medium))
                                         .tracking(0.2)
                                         .foregroundColor(Dad::onAction)
                                         .frame({.maxWidth = infinity})
                                         .frame({.height = 46})
                                         .background(Capsule().fill(Dad::action)))
        .buttonStyle(PlainButtonStyle{});
}

View signInSmallButton(const std::string& title, std::function<void()> action)
{
    return Button(std::move(action), Text(title).font(Font::system(12)).foregroundColor(Dad::inkTertiary))
        .buttonStyle(PlainButtonStyle{});
}

// Takes whatever width is left over, so a rule on each side of the word "or" fills the line.
View signInRule()
{
    return Rectangle().fill(Dad::hairline).frame({.maxWidth = infinity}).frame({.height = 1});
}

View signInEmailStep(TarvikOrbAuth* auth, Binding<std::string> email, Binding<bool> focused)
{
    // Reads the address through the binding at the moment of sending, not when the view is built.
    // Return in the field and the Continue button share it, so both send the same text.
    const auto send = [auth, email] { auth->sendCode(email.get()); };
    View google = Button(
                      [auth] { auth->continueWithGoogle(); },
                      HStack({.spacing = 10},
                             {View(TarvikGoogleMark{18}),
                              Text("Continue with Google").font(Font::system(15, Font::Weight::medium)).tracking(0.2)})
                          .foregroundColor(Dad::ink)
                          .frame({.maxWidth = infinity})
                          .frame({.height = 46})
                          .overlay(Capsule().stroke(Dad::hairline, 1)))
                      .buttonStyle(PlainButtonStyle{});
    View divider = HStack({.spacing = 10},
                          {signInRule(), Text("or").font(Dad::Font::caption).foregroundColor(Dad::inkTertiary),
                           signInRule()})
                       .padding(Edge::vertical, 4);
    return VStack({.alignment = HorizontalAlignment::center, .spacing = 12},
                  {google, divider, signInField("name@example.com", email, focused).onSubmit(send),
                   signInPrimary("Continue", send),
                   Text("We will email you a six-digit code. No password to make up, and none for us to keep.")
                       .font(Dad::Font::caption)
                       .foregroundColor(Dad::inkTertiary)
                       .multilineTextAlignment(TextAlignment::center)
                       .fixedSize(false, true)
                       .padding(Edge::top, 2)});
}

View signInCodeStep(TarvikOrbAuth* auth, const std::string& address, Binding<std::string> code)
{
    // A code is tried once: the boxes empty as it goes, so the next code step starts blank and the
    // first digit typed there cannot complete the old code again.
    const auto verify = [auth, code] {
        // Copied before the next line empties the boxes, since both go through the same binding.
        const std::string typed = code.get();
        code.set("");
        auth->verify(typed);
    };
    // Digits already typed belong to the earlier code and are dropped before a new one is
    // requested. The address is captured by value, because the parameter refers to the stage's
    // text, which can change once the sign-in object moves on.
    const auto sendAgain = [auth, code, address] {
        code.set("");
        auth->sendCode(address);
    };
    // Leaves the code step through the sign-in object's own signOut, since the step on screen
    // follows from its stage and cannot be switched here.
    const auto anotherAddress = [auth] { auth->signOut(); };
    std::vector<View> parts{
        VStack({.spacing = 3},
               {Text("Enter the code we sent to").font(Font::system(13)).foregroundColor(Dad::inkTertiary),
                Text(address)
                    .font(Font::system(13, Font::Weight::semibold))
                    .foregroundColor(Dad::ink)
                    .lineLimit(1)
                    .truncationMode(TruncationMode::middle)}),
        View(TarvikCodeField{code, verify, 6}), signInPrimary("Sign in", verify),
        HStack({.spacing = 14}, {signInSmallButton("Send it again", sendAgain),
                                 Text("·").font(Font::system(12)).foregroundColor(Dad::inkTertiary.opacity(0.5)),
                                 signInSmallButton("Use another address", anotherAddress)})};
    // A notice belongs to the code step and is drawn in a quiet colour inside it, while a failure
    // is drawn by signInPage in the warning colour under whatever step is shown.
    if (auth->notice())
        parts.push_back(Text(*auth->notice())
                            .font(Dad::Font::rowSub)
                            .foregroundColor(Dad::inkSecondary)
                            .multilineTextAlignment(TextAlignment::center)
                            .fixedSize(false, true));
    return VStack({.alignment = HorizontalAlignment::center, .spacing = 14}, std::move(parts));
}

View signInWorking(TarvikOrbAuth* auth)
{
    View spinner = ProgressView().frame({.height = 44});
    // Only waiting for the browser offers Cancel; other work shows the bare spinner.
    if (!auth->isWaitingForBrowser())
        return spinner;
    // The browser may never come back; the person can give up waiting.
    return VStack({.alignment = HorizontalAlignment::center, .spacing = 10},
                  {spinner,
                   Text("Finish signing in in your browser.").font(Font::system(13)).foregroundColor(Dad::inkTertiary),
                   signInSmallButton("Cancel", [auth] { auth->cancelGoogle(); })});
}

// The page every step sits on: the heading over the step, then what went wrong, if anything.
View signInPage(View content, const std::optional<std::string>& failure)
{
    std::vector<View> page{
        Spacer(),
        HStack({.alignment = VerticalAlignment::center, .spacing = 14},
               {View(TarvikAgentFace{.id = "orb", .size = 64, .teams = {}}),
                Text("ViruviRedaro").font(Font::system(44, Font::Weight::semibold)).foregroundColor(Dad::ink)}),
        Text("Your team of agents, and real work to give them.")
            .font(Font::system(15.5))
            .foregroundColor(Dad::inkSecondary)
            .multilineTextAlignment(TextAlignment::center)
            .padding(Edge::top, 12)
            .padding(Edge::bottom, 30),
        content.frame({.width = 320})};
    // Held to the same 320 points as the step above it, so that a long message wraps within the
    // column.
    if (failure)
        page.push_back(Text(*failure)
                           .font(Dad::Font::rowSub)
                           .foregroundColor(Dad::badge)
                           .multilineTextAlignment(TextAlignment::center)
                           .fixedSize(false, true)
                           .frame({.width = 320})
                           .padding(Edge::top, 14));
    // The two spacers centre the page, and the clear block of 60 points under the second lifts it
    // a little. If they share the spare height evenly, a window 700 high with 400 of content
    // leaves 240 for them, 120 each, so the content starts at 120 where plain centring would put
    // it at 150.
    page.push_back(Spacer());
    page.push_back(View(Color::clear).frame({.height = 60}));
    return VStack({.alignment = HorizontalAlignment::center, .spacing = 0}, std::move(page))
        .frame({.maxWidth = infinity, .maxHeight = infinity})
        .background(Dad::canvas)
        .ignoresSafeArea();
}

} // namespace orbSignInViews

tarvik::views::View TarvikOrbSignIn::body(tarvik::views::ViewContext& context) const
{
    using namespace tarvik::views;
    using namespace orbSignInViews;
    // The state is asked for here and not inside a step, so it does not depend on which step is
    // drawn: an address typed before a failure is still in the field when the e-mail step returns.
    Binding<std::string> email = context.state<std::string>("email", "");
    Binding<std::string> code = context.state<std::string>("code", "");
    Binding<bool> focused = context.state<bool>("focused", false);
    const Stage& stage = auth->stage();

    // The e-mail step is the fallback for every kind but sent and working, failed included, so the
    // person can try again straight from the error.
    View content = stage.kind == Stage::Kind::sent      ? signInCodeStep(auth, stage.text, code)
                   : stage.kind == Stage::Kind::working ? signInWorking(auth)
                                                        : signInEmailStep(auth, email, focused);

    // Only a failed stage passes its text on as an error; for a sent code the same member holds
    // the address, which the code step has already shown.
    return signInPage(content, stage.kind == Stage::Kind::failed ? std::optional(stage.text) : std::nullopt);
}

// Needs neither state nor the sign-in object. The spinner has the same height of 44 as the one in
// signInWorking, so it does not change size between the two screens.
tarvik::views::View TarvikOrbRestoring::body(tarvik::views::ViewContext&) const
{
    using namespace tarvik::views;
    using namespace orbSignInViews;
    return signInPage(VStack({.alignment = HorizontalAlignment::center, .spacing = 10},
                             {ProgressView().frame({.height = 44}),
                              Text(text).font(Font::system(13)).foregroundColor(Dad::inkTertiary)}),
                      std::nullopt);
}
