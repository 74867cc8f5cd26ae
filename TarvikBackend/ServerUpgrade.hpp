#pragma once

#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <utility>

namespace tarvik::backend {

// A WebSocket upgrade request and the connection it came on; the receiver answers it.
struct ServerUpgrade {
    ServerUpgrade(boost::beast::http::request<boost::beast::http::string_body> request, boost::beast::tcp_stream stream)
        : request(std::move(request)), stream(std::move(stream))
    {}

    boost::beast::http::request<boost::beast::http::string_body> request;
    boost::beast::tcp_stream stream;
};

} // namespace tarvik::backend
