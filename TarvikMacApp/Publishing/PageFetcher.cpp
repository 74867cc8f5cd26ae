/*
 * Adapts the web fetcher to the function type the interface calls for its pages: bytes and status
 * come back as a page, and a TarvikWebError becomes a refusal.
 */
#include "TarvikMacApp/Publishing/PageFetcher.hpp"

TarvikPageFetch::Fetcher tarvikPageFetcher(TarvikWeb::AddressPolicy policy)
{
    // The policy is captured by value, so the function may outlive this call. Each request builds
    // its own fetcher, because the time limit comes from the request.
    return [policy](const TarvikPageFetch::Request& request, std::stop_token stop) -> TarvikPageFetch::Result {
        const TarvikWeb web(TarvikWeb::Limits{.seconds = static_cast<double>(request.timeout.count())}, nullptr,
                            policy);
        try {
            auto page = web.firstBytes(request.url,
                                       {.headers = request.headers,
                                        .byteLimit = request.byteLimit,
                                        .seconds = static_cast<double>(request.timeout.count())},
                                       stop);
            return TarvikPageFetch::Page{page.status, std::move(page.bytes)};
        } catch (const TarvikWebError& error) {
            // Only a private address keeps its own kind; other web errors all become "failed".
            return TarvikPageFetch::Refusal{error.kind == TarvikWebError::Kind::privateAddress
                                                ? TarvikPageFetch::Refusal::Kind::privateAddress
                                                : TarvikPageFetch::Refusal::Kind::failed};
        }
    };
}
