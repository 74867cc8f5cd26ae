#pragma once

// What a record's header needs to declare its JSON coding without pulling in the JSON library:
//
//     template<> struct tarvik::json::Coding<TarvikCapabilityGrant> {
//         static Value encode(const TarvikCapabilityGrant&);
//         static TarvikCapabilityGrant decode(const Value&, const Path&);
//     };
//
// The definitions go in the record's .cpp, which includes "TarvikPlatform/Json.hpp".

#include <nlohmann/json_fwd.hpp>

namespace tarvik::json {

// Objects keep their keys in insertion order, so written keys follow the declaration order.
using Value = nlohmann::ordered_json;

class Path;
class SortedWriter;
class DecodeError;

// The one extension point of the coding layer: specialise it for each record type.
template <class T>
struct Coding;

} // namespace tarvik::json
