#pragma once

#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikUI/Connectors/Connector.hpp"
#include "TarvikUI/Connectors/KeyConnectors.hpp"

#include <optional>
#include <string>
#include <string_view>

// One authorised exchange of an account connector (Drive, Gmail, Calendar, Outlook). Every
// refusal becomes a TarvikConnectorError whose text a person can act on. Calls block: run them on
// a worker. The bearer token is always the caller's, read from the keychain.
class TarvikOAuthHTTP {
public:
    struct Reply {
        std::string body;
        int status = 0;
    };

    // GET. Throws `failed` with the readable reason for 401 and 403; every other status comes back.
    static Reply send(const std::string& url, const std::string& bearer, const std::string& accept);
    // A GET whose 2xx answer is a JSON object. With `renewing`, a refused request renews that
    // connector's token once and is made once more.
    static tarvik::json::Value json(const std::string& url, const std::string& bearer,
                                    std::optional<TarvikConnectorKind> renewing = std::nullopt);
    // A JSON POST; its answer's object, or an empty one. A refused token is `unauthorised`.
    static tarvik::json::Value write(const std::string& url, const std::string& bearer,
                                     const tarvik::json::Value& body);
    // `write`, and when it is refused or fails, the kind's token renewed once and the write made
    // once more; a write acts for the person, so a stale token must not make them do it twice.
    static tarvik::json::Value writeRenewing(const std::string& url, const std::string& bearer,
                                             const tarvik::json::Value& body, TarvikConnectorKind kind);
    // The readable explanation of a refused request, from Google's and Microsoft's error bodies.
    static std::string reason(std::string_view body, int status);

    // Where the services live: TARVIK_GOOGLE_API and TARVIK_GRAPH_API (http or https)
    // move them, so that tests and a local run can answer from loopback.
    static std::string googleAPI();
    static std::string graphAPI();
    static std::string googleDocs();
};

namespace tarvik::oauth {

// The address in environment `variable` when it is an http or https address (without a trailing
// slash), else `fallback`: how tests and a local run point a service at loopback.
std::string serviceAddress(const char* variable, const char* fallback);
// Outside text as one path segment; an empty one names nothing and is `notFound`.
std::string pathSegment(std::string_view id);

} // namespace tarvik::oauth
