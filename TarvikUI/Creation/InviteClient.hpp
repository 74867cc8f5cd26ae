#pragma once

#include "TarvikUI/Creation/InviteCode.hpp"

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace tarvik::http {
class Client;
}

// The backend's invite function for the signed-in person. Both calls block; make them on a worker.
class TarvikInviteClient {
public:
    enum class Registration { registered, codeExists, failed };

    TarvikInviteClient(std::shared_ptr<tarvik::http::Client> session, std::string accessToken)
        : m_session(std::move(session)), m_accessToken(std::move(accessToken))
    {}

    // Registers a code the person's link carries, so that it can be redeemed.
    Registration issue(const std::string& code, std::stop_token stop = {}) const;
    // One of the four results; nothing when no answer came or it was none of them. A text that is
    // not a code is invalid without asking.
    std::optional<TarvikInviteRedeemResult> redeem(const std::string& code, std::stop_token stop = {}) const;

    // Whether a link is an invitation: "viruviredaro://invite/<code>" or "<site>/invite/<code>" on
    // the given site (scheme, host and port), with no query.
    static bool isInviteLink(std::string_view link, std::string_view site);
    // The code an invitation link carries; nothing when it is no invitation or its code is not of
    // a code's form.
    static std::optional<std::string> code(std::string_view link, std::string_view site);

private:
    std::shared_ptr<tarvik::http::Client> m_session;
    std::string m_accessToken;
};
