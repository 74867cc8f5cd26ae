/*
 * Lends the builder's proxy an access token from the restored sign-in for as long as the object
 * lives.
 */
#include "TarvikMacApp/Entry/BuilderSignIn.hpp"

#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikUI/Builder/Proxy.hpp"

TarvikBuilderSignIn::TarvikBuilderSignIn() : m_auth(m_queue, std::make_shared<tarvik::http::CurlHttpClient>())
{
    m_auth.restore();
    TarvikProxy::useAccessToken([this] { return m_auth.accessToken(); });
}

TarvikBuilderSignIn::~TarvikBuilderSignIn()
{
    // The installed function captures `this`, so it is replaced before `m_auth` is destroyed.
    TarvikProxy::useAccessToken({});
}
