/*
 * Sends the browser sign-in through an address that leads straight back and reports what arrives.
 * The opening line is printed at once; the round trip blocks on a worker, where its address or its
 * error becomes report lines, and the job handed back prints them before calling `done`. Either
 * outcome ends in a PASS line, because surviving the hand-off is what counts.
 */
#include "TarvikMacApp/Diagnostics/HandoffScenario.hpp"

#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Supabase/SupabaseConfig.hpp"
#include "TarvikUI/Supabase/SupabaseAuth.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>

namespace TarvikMacScenario {

namespace {

constexpr std::int64_t fragmentShown = 120;

void printLines(const std::vector<std::string>& lines)
{
    // Flushing once after the last line gets the report out before whatever the caller does next.
    for (const auto& line : lines)
        std::printf("%s\n", tarvik::text::terminalText(line, tarvik::text::LineBreaks::kept).c_str());
    std::fflush(stdout);
}

// The scheme of an address: letters first, then letters, digits, "+", "-" or "."; nothing otherwise.
std::string_view schemeOf(std::string_view address)
{
    const std::size_t colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(address[0])))
        return {};
    const std::string_view scheme = address.substr(0, colon);
    const bool wellFormed = std::all_of(scheme.begin(), scheme.end(), [](char character) {
        return std::isalnum(static_cast<unsigned char>(character)) || character == '+' || character == '-' ||
               character == '.';
    });
    return wellFormed ? scheme : std::string_view();
}

// The host of an address with an authority ("scheme://host…"), without any user or port.
std::string_view hostOf(std::string_view address, std::string_view scheme)
{
    if (scheme.empty())
        return {};
    // The extra one skips the colon. An address such as "mailto:x" has no "//" after it and so no
    // host.
    std::string_view rest = address.substr(scheme.size() + 1);
    if (!rest.starts_with("//"))
        return {};
    rest.remove_prefix(2);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    // A bracketed IPv6 host contains colons itself, so it ends at the bracket: "[::1]:80" gives
    // "[::1]". Without a closing bracket, npos + 1 wraps to 0 and the host is empty.
    if (authority.starts_with('['))
        return authority.substr(0, authority.find(']') + 1);
    return authority.substr(0, authority.find(':'));
}

} // namespace

std::string handoffAddress()
{
    return TarvikSupabaseConfig::projectURL() + "/auth/v1/verify?token=probe&type=magiclink&redirect_to=" +
           tarvik::http::escapePathSegment(TarvikSupabaseConfig::callbackURL);
}

std::vector<std::string> cameBackLines(const std::string& address)
{
    const std::string_view scheme = schemeOf(address);
    const std::size_t hash = address.find('#');
    const std::string_view fragment = hash == std::string::npos ? std::string_view()
                                                                : std::string_view(address).substr(hash + 1);
    return {"came back to: " + (scheme.empty() ? std::string("?") : std::string(scheme)) + "://" +
                std::string(hostOf(address, scheme)),
            "fragment: " + tarvik::text::prefix(fragment, fragmentShown),
            "PASS: the completion handler ran and the app is still alive"};
}

std::vector<std::string> errorLines(const std::string& description)
{
    return {"came back as an error: " + description, "PASS: the app survived the hand-off"};
}

void handoff(TarvikSupabaseAuth& auth, tarvik::WorkHandoff& work, std::function<void()> done)
{
    printLines({"walking the sign-in hand-off with an address that comes straight back"});
    work.start([&auth, address = handoffAddress(), done](std::stop_token stop) -> tarvik::WorkHandoff::Job {
        std::vector<std::string> lines;
        try {
            lines = cameBackLines(auth.returnTrip(address, stop));
        } catch (const TarvikSupabaseError& failure) {
            lines = errorLines(failure.what());
        }
        return [lines, done] {
            printLines(lines);
            done();
        };
    });
}

} // namespace TarvikMacScenario
