#pragma once

#include "TarvikPlatform/Http.hpp"

#include <string>
#include <string_view>

// One authorised exchange of a connector that sends its token as a bearer, with refusals turned
// into sentences a person can act on.
class TarvikOAuthHTTP {
public:
    // A GET with the token as bearer and `accept` as the accepted type, waiting at most 25 seconds.
    // 401 and 403 fail with the readable reason; every other status comes back to the caller.
    static tarvik::http::Response send(const std::string& url, std::string_view bearer, std::string_view accept);

    // The readable reason of a refused request, from the error bodies of Google's and Microsoft's
    // APIs and the usual token-endpoint shapes.
    static std::string reason(std::string_view body, int status);
};
