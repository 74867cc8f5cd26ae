/*
 * Takes up the kept sign-in for a scenario, then lets it ask Google about a token and print text
 * without that token. The sign-in is read on a worker and restored in the job handed back, so
 * renewal is in place before the scenario's own step runs. Answers come back unredacted; taking
 * the token out is a separate call.
 */
#include "TarvikMacApp/Diagnostics/GoogleCheck.hpp"

#include "TarvikMacApp/Diagnostics/MacScenario.hpp"
#include "TarvikUI/Connectors/ConnectorRequest.hpp"
#include "TarvikUI/Connectors/GoogleToken.hpp"
#include "TarvikUI/Connectors/OAuthHTTP.hpp"

namespace TarvikMacScenario {

void withGoogleSession(TarvikOrbAuth& auth, tarvik::WorkHandoff& work, std::function<void()> then)
{
    // `auth` is held by reference, here and in the renewal callback, so it must outlive both.
    work.start([&auth, then](std::stop_token) -> tarvik::WorkHandoff::Job {
        const auto kept = TarvikOrbAuth::keptSignIn();
        return [&auth, kept, then] {
            auth.restore(kept);
            // Renewal asks for the backend token on workers; they are joined before the sign-in
            // object goes, and the renewal is handed back before the process ends.
            TarvikGoogleToken::setSession([&auth] { return auth.accessToken(); });
            atEnd([] { TarvikGoogleToken::setSession(nullptr); });
            then();
        };
    });
}

TokenInformation askTokenInformation(const std::string& token, std::stop_token stop)
{
    const auto answer = tarvik::connectors::send({.method = "POST",
                                                  .url = TarvikOAuthHTTP::googleAPI() + "/oauth2/v3/tokeninfo",
                                                  .headers = {{"Content-Type", "application/x-www-form-urlencoded"}},
                                                  .body = "access_token=" + tarvik::http::escapePathSegment(token),
                                                  .timeout = std::chrono::seconds(25)},
                                                 stop);
    return {answer.status, answer.body};
}

std::string withoutGoogleToken(std::string text, std::string_view token)
{
    // An empty token matches at every position, so the loop below would insert the marker
    // endlessly.
    if (token.empty())
        return text;
    constexpr std::string_view redaction = "[redacted]";
    // The search resumes behind the marker: a token such as "red" would otherwise be found inside
    // "[redacted]" again and again.
    for (auto at = text.find(token); at != std::string::npos; at = text.find(token, at + redaction.size()))
        text.replace(at, token.size(), redaction);
    return text;
}

std::string googleErrorText(const std::exception& error, std::string_view token)
{
    return withoutGoogleToken(error.what(), token);
}

} // namespace TarvikMacScenario
