#pragma once

#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Json.hpp"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace tarvik::bench {

// The middle of `samples`; of an even count, the upper of the two middle ones.
inline double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// Signs `email` in to the local backend at `address`, whose publishable key is `key`, with the
// e-mail code `readCode` gives once it was sent (servers print it on their console); the access token.
inline std::string signInToBackend(http::Client& client, const std::string& address, const std::string& key,
                                   const std::string& email, const std::function<std::string()>& readCode)
{
    const auto post = [&](const std::string& path, const json::Value& body) {
        return client.send({.method = "POST",
                            .url = address + path,
                            .headers = {{"apikey", key}, {"content-type", "application/json"}},
                            .body = json::dump(body)});
    };
    post("/auth/v1/otp", {{"email", email}, {"create_user", true}});
    const http::Response verified = post("/auth/v1/verify",
                                         {{"email", email}, {"token", readCode()}, {"type", "email"}});
    return json::parse(verified.body).at("access_token").get<std::string>();
}

} // namespace tarvik::bench
