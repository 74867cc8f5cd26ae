#pragma once

// The short names the server's Boost.Asio and Boost.Beast code uses. Include only after the Boost
// headers, and only from the few source files that speak Asio.
namespace tarvik::backend {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace web = boost::beast::http;
using tcp = asio::ip::tcp;
using beast::error_code;

} // namespace tarvik::backend
