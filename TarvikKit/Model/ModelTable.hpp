#pragma once

#include "TarvikKit/Model/WireShape.hpp"

#include <string>
#include <string_view>

// Whose own endpoints serve a model: the key and the address a call needs.
#define TARVIK_ENUMERATE_MODEL_VENDOR(X) X(anthropic) X(openAI) X(xai) X(moonshot) X(google) X(ownServer)

enum class TarvikModelVendor { TARVIK_ENUMERATE_MODEL_VENDOR(TARVIK_ENUM_CASE) };

TARVIK_ENUM_NAMES(TarvikModelVendor, TARVIK_ENUMERATE_MODEL_VENDOR)

namespace tarvik::wire {

// Everything that is read off a provider model id. The one table behind it is shared by the
// application, which writes the body, and the backend, which forwards it: a provider is added there
// and beside the body writer, nowhere else.
struct ModelIdentity {
    TarvikWireShape shape;
    TarvikModelVendor vendor;
    // The id of the standard gateway's adapter for the model.
    std::string_view adapter;
    // The largest models, which cost the double.
    bool large;

    friend bool operator==(const ModelIdentity&, const ModelIdentity&) = default;
};

// The identity of a model id, whatever its letter case; an id the table does not know is taken as
// a chat-completions model of an own server.
ModelIdentity identify(std::string_view model);

// The id the provider itself knows: the mark that sends a Gemini id to the chat-completions shape
// is the application's, not Google's.
std::string servedName(std::string_view model);

inline TarvikWireShape shapeOf(std::string_view model)
{
    return identify(model).shape;
}

// Kimi speaks chat completions at an address of its own, so it has an adapter of its own.
inline std::string_view providerOf(std::string_view model)
{
    return identify(model).adapter;
}

} // namespace tarvik::wire
