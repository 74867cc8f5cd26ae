#pragma once

#include "TarvikPlatform/JsonPath.hpp"

#include <exception>
#include <string>
#include <vector>

namespace tarvik::json {

// A failed read: what failed, where, and what was expected there, so that callers can repair a
// document or report the place.
class DecodeError : public std::exception {
public:
    enum class Kind {
        keyNotFound,   // a required key is missing
        typeMismatch,  // the value has another JSON type than the one expected
        valueNotFound, // null where a value is required
        dataCorrupted, // the right type but an unusable value (bad UUID, malformed JSON, …)
    };

    DecodeError(Kind kind, const Path& path, std::string expected, std::string detail);

    const char* what() const noexcept override { return m_what.c_str(); }

    Kind kind;
    std::vector<Path::Element> codingPath;
    std::string path;     // codingPath as text, e.g. "agents[2].grant.read"
    std::string expected; // e.g. "boolean", "UUID", "object"
    std::string detail;   // one sentence describing the failure

private:
    std::string m_what;
};

std::string_view kindName(DecodeError::Kind kind);

} // namespace tarvik::json
