#pragma once

#include "TarvikBackend/Exchange.hpp"

#include <string>
#include <vector>

namespace tarvik::backend {

// A refusal of a table request, answered in PostgREST's error form: the PostgreSQL or PostgREST
// error code, a message and, where they help, details.
struct Refusal {
    int status;
    std::string code;
    std::string message;
    std::string details = {};
    std::vector<http::Header> headers = {};
};

ServerResponse refusalAnswer(const Refusal& refusal);

} // namespace tarvik::backend
