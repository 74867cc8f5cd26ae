#pragma once

#include "TarvikKit/Model/ModelFailure.hpp"
#include "TarvikKit/Model/ModelReply.hpp"
#include "TarvikPlatform/JsonFwd.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvik::http {
struct Request;
}
struct TarvikModelRequest;

// The one place that knows a provider's wire format. Adapters are immutable and may be shared
// between threads.
class TarvikProviderAdapter {
public:
    virtual ~TarvikProviderAdapter() = default;

    virtual const std::string& providerID() const = 0;
    // The complete HTTP request for the provider, carrying `key` in its authentication header.
    virtual tarvik::http::Request encode(const TarvikModelRequest& request, const std::string& key) const = 0;
    // The body of a successful answer. Throws TarvikModelFailure::malformedReply, or the JSON
    // reader's DecodeError when the body is not JSON.
    virtual TarvikModelReply decode(std::string_view body) const = 0;
    // The failure an unsuccessful answer stands for; never fails itself.
    virtual TarvikModelFailure failure(std::int64_t status, std::string_view body) const = 0;
};

// A tool's parameter text as the JSON object of its declaration: the object itself, or
// {"type": "object", "properties": {}} for anything that is not a JSON object.
tarvik::json::Value schemaObject(std::string_view parametersJSON);
