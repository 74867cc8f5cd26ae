/*
 * Sends signed JSON requests to App Store Connect and turns each outcome into an answer object or
 * a TarvikASCError. `fromStored` joins the stored key with the shared session; `request` then
 * builds the address, signs, sends and sorts the result by status. The root address is looked up
 * again for each request, so a changed environment variable takes effect at the next one.
 */
#include "TarvikUI/Publishing/ASCClient.hpp"

#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/RequestLimits.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Url.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Supabase/HostedRequest.hpp"
#include "TarvikUI/Connectors/ConnectorRequest.hpp"
#include "TarvikUI/Publishing/ASCError.hpp"

#include <chrono>
#include <cstdlib>

namespace ascRequest {

constexpr std::string_view documentedAddress = "https://api.appstoreconnect.apple.com";
constexpr std::string_view emDash = " \u2014 ";

// Every entry of "errors" as its title and detail joined by a dash, one entry a line.
std::string errorMessage(const tarvik::json::Value& answer)
{
    std::string message;
    const auto errors = answer.find("errors");
    if (errors == answer.end() || !errors->is_array())
        return message;
    bool first = true;
    // An entry with title A and detail B followed by one with only title C gives "A — B" and, on
    // the next line, "C". Parts that are not text are skipped, so they leave no stray dash.
    for (const auto& entry : *errors) {
        if (!first)
            message += '\n';
        first = false;
        std::string line;
        for (const char* key : {"title", "detail"}) {
            const auto part = entry.is_object() ? entry.find(key) : entry.end();
            if (entry.is_object() && part != entry.end() && part->is_string()) {
                if (!line.empty())
                    line += emDash;
                line += part->get<std::string>();
            }
        }
        message += line;
    }
    return message;
}

} // namespace ascRequest

TarvikASCClient::TarvikASCClient(TarvikASCCredentials credentials, std::shared_ptr<tarvik::http::Client> session)
    : credentials(std::move(credentials)), session(std::move(session))
{}

TarvikASCClient TarvikASCClient::fromStored()
{
    using namespace ascRequest;
    auto stored = TarvikASCCredentials::stored();
    if (!stored)
        throw TarvikASCError::noCredentials();
    return TarvikASCClient(std::move(*stored), tarvik::hosted::sharedSession());
}

std::string TarvikASCClient::baseAddress()
{
    using namespace ascRequest;
    if (const char* value = std::getenv("TARVIK_ASC_API"); value && *value) {
        std::string root = value;
        // Paths begin with a slash, so those at the end of the root are dropped; otherwise the
        // joined address would hold a double one.
        while (!root.empty() && root.back() == '/')
            root.pop_back();
        return root;
    }
    return std::string(documentedAddress);
}

tarvik::json::Value TarvikASCClient::request(std::string_view method, const std::string& path, const QueryItems& query,
                                             const std::optional<tarvik::json::Value>& body, std::stop_token stop) const
{
    using namespace ascRequest;
    const std::string address = tarvik::hosted::withQuery(baseAddress() + path, query);
    // Checked before signing, so a path that makes no valid address is reported without a token
    // being made or anything sent.
    if (!tarvik::Url::parse(address))
        throw TarvikASCError::apple(path);
    tarvik::http::Request request{.method = std::string(method), .url = address};
    request.timeout = std::chrono::seconds(30);
    // A key that cannot be read throws badPrivateKey here, before the connection is used.
    request.headers.push_back(
        {"Authorization", "Bearer " + TarvikASCToken::sign(credentials, tarvik::SystemClock::shared().now())});
    if (body) {
        request.headers.push_back({"Content-Type", "application/json"});
        request.body = tarvik::json::dump(*body);
    }
    tarvik::http::Response response;
    try {
        response = tarvik::connectors::send(*session, std::move(request), std::move(stop));
    } catch (const tarvik::http::Error& error) {
        if (error.what() == tarvik::http::responseTooLarge)
            throw TarvikASCError::apple(error.what());
        // The transport's own text is dropped at this point; the person reads one localized
        // sentence instead.
        throw TarvikASCError::network();
    } catch (const TarvikConnectorError& refused) {
        // An address that would carry the key in the clear.
        throw TarvikASCError::apple(refused.errorDescription());
    }
    if (response.status == 204)
        return tarvik::json::Value::object();
    // Parsed before the status is judged, because a refusal carries its reasons in the body too.
    tarvik::json::Value answer = tarvik::hosted::objectOrEmpty(response.body);
    if (response.status >= 200 && response.status <= 299)
        return answer;
    // For 404 and 401 a fixed sentence replaces whatever the body says, so both are settled before
    // the message is built.
    if (response.status == 404)
        throw TarvikASCError::notFound();
    if (response.status == 401)
        throw TarvikASCError::unauthorised();
    std::string message = errorMessage(answer);
    if (response.status == 403)
        throw TarvikASCError::forbidden(message.empty() ? TarvikL10n::s("asc.error.forbidden") : std::move(message));
    // The remaining statuses end here, such as 409 or 500, with the server's own words when it
    // sent some.
    throw TarvikASCError::apple(message.empty() ? TarvikL10n::s("asc.error.unknown") : std::move(message));
}
