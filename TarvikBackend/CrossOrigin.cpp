/*
 * Lets browser pages of one configured origin call the server across origins. A preflight is
 * answered directly, while for other requests the responder is wrapped so that the allowing
 * headers join the answer as it leaves, whole or streamed. Both paths first compare the request's
 * Origin header with that origin.
 */
#include "TarvikBackend/CrossOrigin.hpp"

namespace tarvik::backend {
namespace {

// An empty ownOrigin matches no request, which turns the allowance off. The match is exact, so
// another scheme or port is another origin.
bool fromOwnOrigin(const ServerRequest& request, const std::string& ownOrigin)
{
    return !ownOrigin.empty() && request.header("origin") == ownOrigin;
}

std::vector<http::Header> allowing(const std::string& origin)
{
    // The count of rows, the balance and the mark of a recorded answer are read from headers, which
    // a page sees only when named.
    return {{"Access-Control-Allow-Origin", origin},
            {"Access-Control-Expose-Headers", "Content-Range, X-Tarvik-Credits, X-Tarvik-Recorded"},
            {"Vary", "Origin"}};
}

class AllowingResponder final : public Responder {
public:
    AllowingResponder(ResponderPointer inner, std::string origin)
        : m_inner(std::move(inner)), m_origin(std::move(origin))
    {}

    void respond(ServerResponse response) override
    {
        for (http::Header& header : allowing(m_origin))
            response.headers.push_back(std::move(header));
        m_inner->respond(std::move(response));
    }
    void beginStream(int status, std::vector<http::Header> headers) override
    {
        // A stream's headers go out only here, so they must be added before the inner call; the
        // later pieces pass through unchanged.
        for (http::Header& header : allowing(m_origin))
            headers.push_back(std::move(header));
        m_inner->beginStream(status, std::move(headers));
    }
    void write(std::string piece, std::function<void(bool)> written) override
    {
        m_inner->write(std::move(piece), std::move(written));
    }
    void endStream() override { m_inner->endStream(); }
    void whenClientGone(std::function<void()> gone) override { m_inner->whenClientGone(std::move(gone)); }
    boost::asio::any_io_executor executor() override { return m_inner->executor(); }

private:
    ResponderPointer m_inner;
    // A copy, since an answer may be sent after the call that made this wrapper has returned.
    std::string m_origin;
};

} // namespace

ServerResponse preflightAnswer(const ServerRequest& request, const std::string& ownOrigin)
{
    if (!fromOwnOrigin(request, ownOrigin))
        return ServerResponse::error(403, "Only this server's own pages may call it from a browser.");
    ServerResponse response{204, allowing(ownOrigin), {}};
    response.headers.push_back({"Access-Control-Allow-Methods", "GET, HEAD, POST, PATCH, DELETE, OPTIONS"});
    response.headers.push_back({"Access-Control-Allow-Headers", "apikey, authorization, content-type, prefer, range, "
                                                                "range-unit, accept, accept-profile, content-profile, "
                                                                "x-client-info"});
    // In seconds: a browser may reuse this answer for ten minutes before it asks again.
    response.headers.push_back({"Access-Control-Max-Age", "600"});
    return response;
}

ResponderPointer answeringOrigin(const ServerRequest& request, ResponderPointer responder, const std::string& ownOrigin)
{
    // Another origin's request is not refused here; its answer just lacks the allowing headers,
    // and the browser then withholds it from the page.
    if (!fromOwnOrigin(request, ownOrigin))
        return responder;
    return std::make_shared<AllowingResponder>(std::move(responder), ownOrigin);
}

} // namespace tarvik::backend
