/*
 * Builds the text of a decoding failure once, at construction, so that what() only hands out a
 * stored string and cannot fail.
 */
#include "TarvikPlatform/DecodeError.hpp"

namespace tarvik::json {

// The members are initialised in the order the class declares them; path is made from codingPath,
// so codingPath must stay declared first.
DecodeError::DecodeError(Kind kind, const Path& where, std::string expected, std::string detail)
    : kind(kind),
      codingPath(where.elements()),
      path(pathString(codingPath)),
      expected(std::move(expected)),
      detail(std::move(detail))
{
    // The parameters were moved from above, hence this->. A result reads: typeMismatch at
    // "agents[2].grant.read" (expected boolean): and then the detail.
    m_what = std::string(kindName(kind)) + " at " + (path.empty() ? "the top level" : "\"" + path + "\"") +
             " (expected " + this->expected + "): " + this->detail;
}

std::string_view kindName(DecodeError::Kind kind)
{
    switch (kind) {
    case DecodeError::Kind::keyNotFound: return "keyNotFound";
    case DecodeError::Kind::typeMismatch: return "typeMismatch";
    case DecodeError::Kind::valueNotFound: return "valueNotFound";
    case DecodeError::Kind::dataCorrupted: return "dataCorrupted";
    }
    return "dataCorrupted";
}

} // namespace tarvik::json
