#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik::http {
struct Request;
}

// Rewrites a provider request into a request to the backend's build function, which carries the
// provider request inside its body, when the backend is configured and the person is signed in.
class TarvikProxy {
public:
    static constexpr std::string_view creditsHeader = "X-Tarvik-Credits";
    // The account the phone-style sign-in keeps its access token in.
    static constexpr std::string_view accessAccount = "supabase.access";

    // Where the signed-in person's access token comes from on this desktop: the desktop sign-in,
    // which renews it when it has expired. Without one (or when it has none) the token kept under
    // `accessAccount` stands. Setting a source gives back the one it replaces.
    using AccessTokenSource = std::function<std::optional<std::string>()>;
    static AccessTokenSource useAccessToken(AccessTokenSource source);
    static std::optional<std::string> accessToken();

    // The build function's address.
    static std::string url();
    // The backend is configured and the person is signed in.
    static bool isAvailable();
    // The build-function request for `provider`, or nothing when the call must go to the provider
    // directly (not signed in, or a provider request without a JSON body). The provider's headers,
    // its key among them, stay behind.
    static std::optional<tarvik::http::Request> wrap(const tarvik::http::Request& provider, std::string_view model,
                                                     const std::optional<std::string>& effort, bool stream);
};
