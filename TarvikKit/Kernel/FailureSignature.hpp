#pragma once

#include <string>

// What kind of failure happened where. The kernel counts repeats by `key`, so two signatures with
// the same key count as one failure.
struct TarvikFailureSignature {
    std::string kind;
    std::string where_;

    std::string key() const { return kind + "@" + where_; }

    friend bool operator==(const TarvikFailureSignature&, const TarvikFailureSignature&) = default;
};
