/*
 * Sends the request through the shared client and turns a status of zero or below into a network
 * failure; a 404 or 500 is returned.
 */
#include "TarvikKit/Model/URLSessionTransport.hpp"

#include "TarvikKit/Model/ModelFailure.hpp"
#include "TarvikPlatform/Http.hpp"

tarvik::http::Response TarvikURLSessionTransport::send(const tarvik::http::Request& request, std::stop_token stop) const
{
    tarvik::http::Response response = m_session->send(request, std::move(stop));
    if (response.status <= 0)
        throw TarvikModelFailure::network("no HTTP response");
    return response;
}
