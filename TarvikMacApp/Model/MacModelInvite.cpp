/*
 * Redeems an invite link and makes new ones to share. `inviteSite` supplies the address both for
 * reading a code out of a link and for building a link, so the two agree. Redeeming reports
 * through `inviteOutcome`, while making a link answers through the caller's `done`. Both ask the
 * backend on a worker, and only when the person is signed in.
 */
#include "TarvikMacApp/Model/MacModel.hpp"

#include "TarvikMacApp/Agents/OrbShare.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Url.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Supabase/SupabaseConfig.hpp"
#include "TarvikUI/Creation/InviteClient.hpp"

namespace {

// Tries at registering a fresh code before the link is offered unregistered.
constexpr int inviteCodeTries = 3;

std::string inviteOutcomeText(const std::optional<TarvikInviteRedeemResult>& result)
{
    // No result means that no token was to be had or that the redeeming gave no answer, which is
    // told apart from a code that was refused.
    if (!result)
        return TarvikL10n::s("invite.redeem.failed");
    if (const auto* ok = std::get_if<TarvikInviteRedeemResult::Ok>(&result->value))
        return TarvikL10n::s("invite.redeem.ok", {ok->credits});
    if (std::holds_alternative<TarvikInviteRedeemResult::OwnCode>(result->value))
        return TarvikL10n::s("invite.redeem.own");
    if (std::holds_alternative<TarvikInviteRedeemResult::AlreadyUsed>(result->value))
        return TarvikL10n::s("invite.redeem.used");
    // Whatever is none of the kinds above reads as an invalid code.
    return TarvikL10n::s("invite.redeem.invalid");
}

} // namespace

std::string TarvikMacModel::inviteSite()
{
    // When the backend runs on this computer, the links point there as well. A project address
    // that does not parse counts as not local and gives the public site.
    const std::string project = TarvikSupabaseConfig::projectURL();
    const auto parsed = tarvik::Url::parse(project);
    const bool local = parsed && tarvik::http::namesThisComputer(parsed->host());
    return local ? project : std::string(TarvikOrbShare::site);
}

void TarvikMacModel::redeemInvite(const std::string& link)
{
    // The form is checked before the sign-in, so a malformed link is called invalid even to
    // someone signed out.
    const auto code = TarvikInviteClient::code(link, inviteSite());
    // A link whose code is not of the form is answered here, without asking anyone.
    if (!code) {
        inviteOutcome = inviteOutcomeText(TarvikInviteRedeemResult::invalid());
        return;
    }
    if (auth.stage().kind != TarvikOrbAuth::Stage::Kind::signedIn) {
        inviteOutcome = TarvikL10n::s("invite.redeem.signin");
        return;
    }
    onWorker(m_redeemTask, [this, code = *code](std::stop_token stop) -> Resume {
        std::optional<TarvikInviteRedeemResult> result;
        // Without a token `result` stays empty and the person sees the general failure text.
        if (const auto token = auth.accessToken(stop))
            result = TarvikInviteClient(m_services.session, *token).redeem(code, stop);
        const bool credited = result && std::holds_alternative<TarvikInviteRedeemResult::Ok>(result->value);
        return [text = inviteOutcomeText(result), credited](TarvikMacModel& model) {
            model.inviteOutcome = text;
            // The credits are the backend's now: the balance the window shows follows.
            if (credited)
                model.refreshWallet();
        };
    });
}

void TarvikMacModel::makeInviteLink(std::function<void(const std::string& link, bool registered)> done)
{
    const std::string site = inviteSite();
    // Signed out, `done` runs before this method returns, with a code nobody registered; signed
    // in, it runs later from the handed-back job. Callers must cope with both.
    if (auth.stage().kind != TarvikOrbAuth::Stage::Kind::signedIn)
        return done(site + "/invite/" + TarvikInviteCode::makeCode(), false);
    m_handoff.start([this, site, done = std::move(done)](std::stop_token stop) -> tarvik::WorkHandoff::Job {
        std::string code = TarvikInviteCode::makeCode();
        bool registered = false;
        if (const auto token = auth.accessToken(stop)) {
            const TarvikInviteClient client(m_services.session, *token);
            // Only a code that already exists earns another try; success or any other outcome ends
            // the loop.
            for (int attempt = 0; attempt < inviteCodeTries && !stop.stop_requested(); ++attempt) {
                const auto outcome = client.issue(code, stop);
                registered = outcome == TarvikInviteClient::Registration::registered;
                if (outcome != TarvikInviteClient::Registration::codeExists)
                    break;
                // If three codes in a row are taken, this makes a fourth that is not sent for
                // registering, and the link goes out with `registered` false.
                code = TarvikInviteCode::makeCode();
            }
        }
        return [done, link = site + "/invite/" + code, registered] { done(link, registered); };
    });
}
