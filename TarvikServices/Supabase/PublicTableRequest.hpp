#pragma once

#include "TarvikPlatform/Http.hpp"
#include "TarvikServices/Supabase/HostedRequest.hpp"

#include <chrono>
#include <string>
#include <utility>
#include <vector>

// A request to one of the backend's tables that anyone may reach by a row's id or code alone: the
// publishable key stands in for a person's token, so sharing works signed out.
inline tarvik::http::Request publicTableRequest(const std::string& key, std::string method, std::string url,
                                                std::vector<tarvik::http::Header> more = {})
{
    tarvik::http::Request made;
    made.method = std::move(method);
    made.url = std::move(url);
    made.headers = tarvik::hosted::signedHeaders(key, key, std::move(more));
    made.timeout = std::chrono::seconds(60);
    return made;
}
