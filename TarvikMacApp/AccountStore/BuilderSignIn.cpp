#include "TarvikMacApp/AccountStore/BuilderSignIn.hpp"

#include "TarvikMacApp/AccountStore/OrbAuth.hpp"
#include "TarvikServices/Builder/Proxy.hpp"

#include <mutex>
#include <stop_token>

// Shared with the token source the builder holds, which may be running on a worker when the lender
// ends: the lender waits for that call before `auth` may go.
struct TarvikBuilderSignIn::Lent {
    std::mutex mutex;
    TarvikOrbAuth* auth = nullptr;
    std::stop_source stop;
};

TarvikBuilderSignIn::TarvikBuilderSignIn(TarvikOrbAuth& auth) : m_lent(std::make_shared<Lent>())
{
    m_lent->auth = &auth;
    m_before = TarvikProxy::useAccessToken([lent = m_lent]() -> std::optional<std::string> {
        const std::lock_guard lock(lent->mutex);
        if (!lent->auth)
            return std::nullopt;
        return lent->auth->accessToken(lent->stop.get_token());
    });
}

TarvikBuilderSignIn::~TarvikBuilderSignIn()
{
    m_lent->stop.request_stop();
    TarvikProxy::useAccessToken(std::move(m_before));
    const std::lock_guard lock(m_lent->mutex);
    m_lent->auth = nullptr;
}
