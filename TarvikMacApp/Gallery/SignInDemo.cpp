/*
 * Shows either the sign-in screen or a card naming the signed-in account, chosen by one piece of
 * view state, `account`. Each blocking call to the auth service goes through a `TarvikViewWork`
 * starter: the job does the call and returns a second function that carries the outcome to the
 * screen and to `account`. Setting `account` is what switches the page, to the card when it holds
 * a value and back to the sign-in screen when it is emptied. Failures take the same path, turned
 * by `problemOf` into text for the screen's `Done` callback.
 */
#include "TarvikMacApp/Gallery/SignInDemo.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Supabase/Account.hpp"
#include "TarvikServices/Supabase/SupabaseConfig.hpp"
#include "TarvikUI/DesignSystem/Card.hpp"
#include "TarvikUI/DesignSystem/Chip.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/DesignSystem/ViewWork.hpp"
#include "TarvikUI/SignIn/SignInScreen.hpp"
#include "TarvikUI/Supabase/SupabaseAuth.hpp"
#include "TarvikViews/Text.hpp"

#include <exception>

using namespace tarvik::views;

namespace {

using Done = TarvikSignInScreen::Done;

// What the person is told of a failed step; none for a sign-in they cancelled.
std::optional<std::string> problemOf(const std::exception_ptr& failure)
{
    // An `exception_ptr` can't be inspected directly, so it is rethrown here and sorted by the
    // handlers, the service's own error type first because it carries a kind and its own
    // description.
    try {
        std::rethrow_exception(failure);
    } catch (const TarvikSupabaseError& error) {
        // No text means that `Done` gets the same empty value as after a step that worked. The
        // person simply stays on the sign-in screen, since no account is set on this path.
        if (error.kind() == TarvikSupabaseError::Kind::cancelled)
            return std::nullopt;
        return error.errorDescription();
    } catch (const std::exception& error) {
        return std::string(error.what());
    }
}

struct SignInPage {
    // Not owned. The worker jobs capture this pointer, so the service has to outlive every job the
    // page has started, not just the page itself.
    TarvikSupabaseAuth* auth;
    std::function<void()> close;

    View body(ViewContext& context) const
    {
        const auto account = context.state<std::optional<TarvikAccount>>("account", std::nullopt);
        const auto work = context.state<std::shared_ptr<TarvikViewWork>>("work",
                                                                         TarvikViewWork::make(context.poster()));
        // A local copy lets the lambdas below capture the pointer itself rather than `this`, so
        // they don't depend on this page value still existing when they run.
        TarvikSupabaseAuth* service = auth;

        if (const auto shown = account.get()) {
            // The tokens leave the keyring, which may be slow to answer: on a worker.
            const auto signOut = [start = TarvikViewWork::starter(work.get()), service, account] {
                start([service, account](std::stop_token) -> std::function<void()> {
                    // `account` is emptied only by the function returned after this call, so the
                    // card stays up until the sign-out has finished.
                    service->signOut();
                    return [account] { account.set(std::nullopt); };
                });
            };
            return tarvikCardPage(
                context, close,
                {tarvikCard(context, {Text(TarvikL10n::s("auth.signedin", {shown->displayName()}))
                                          .font(TarvikTokens::Typography::rowTitle())
                                          .foregroundColor(tarvik::themed(context, TarvikTokens::Colors::textPrimary()))
                                          .fixedSize(false, true),
                                      View(TarvikChip{.title = TarvikL10n::s("auth.signout"), .action = signOut})})});
        }

        const auto start = TarvikViewWork::starter(work.get());
        // Runs one blocking step of the sign-in on a worker and reports it to the screen; an
        // account it gives is shown once the screen has heard.
        const auto step = [start, account](std::function<std::optional<TarvikAccount>(std::stop_token)> run,
                                           Done done) {
            // `run`, `done` and `account` are captured by value because the job outlives this
            // call. The job itself touches neither `done` nor `account`; both are left to the
            // function it returns.
            start([run, done, account](std::stop_token stop) -> std::function<void()> {
                try {
                    const std::optional<TarvikAccount> made = run(stop);
                    return [done, account, made] {
                        done(std::nullopt);
                        if (made)
                            account.set(made);
                    };
                } catch (...) {
                    // The text is worked out in the capture, while the exception is still being
                    // handled. Inside the returned function `std::current_exception()` would be
                    // null, as the handler has ended by then.
                    return [done, problem = problemOf(std::current_exception())] { done(problem); };
                }
            });
        };
        const TarvikSignInScreen::Connection connection{
            .google =
                [service, step](Done done) {
                    step([service](std::stop_token stop) { return std::optional(service->signInWithGoogle(stop)); },
                         std::move(done));
                },
            .sendCode =
                [service, step](const std::string& email, Done done) {
                    // A sent code signs nobody in, so the job returns no account: `step` then
                    // reports success to the screen and leaves `account` alone, and the person can
                    // go on to enter the code. The address is captured by copy, as the reference
                    // may be gone when the job runs.
                    step(
                        [service, email](std::stop_token stop) -> std::optional<TarvikAccount> {
                            service->sendEmailCode(email, stop);
                            return std::nullopt;
                        },
                        std::move(done));
                },
            .verify =
                [service, step](const std::string& email, const std::string& code, Done done) {
                    step(
                        [service, email, code](std::stop_token stop) {
                            // The screen hands over the address and then the code, while the
                            // service takes the code first. Keep the swap when changing either
                            // side.
                            return std::optional(service->verifyEmailCode(code, email, stop));
                        },
                        std::move(done));
                },
        };
        return View(TarvikSignInScreen{.onSignedIn = [account](const TarvikAccount& made) { account.set(made); },
                                       .onSkip = close,
                                       .connection = connection});
    }
};

} // namespace

View TarvikSignInDemo::make(TarvikSupabaseAuth* auth, std::function<void()> close)
{
    return View(SignInPage{auth, std::move(close)});
}
