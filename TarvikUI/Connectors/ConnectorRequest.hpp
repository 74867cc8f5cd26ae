#pragma once

#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikUI/Connectors/Connector.hpp"

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

// What every key connector's requests share: where its service lives, its key, the rule on where
// a key may be sent, and the readers of the answers.
namespace tarvik::connectors {

// Whether a key or token is stored for the kind, read anew each time; an empty one counts as absent.
bool hasStoredKey(TarvikConnectorKind kind);
// That key, or notConnected.
std::string requireKey(TarvikConnectorKind kind);

// The service's API root followed by `path` (which carries its own query); notFound when that is no
// address. The root is TARVIK_<ID>_API when set (a stand-in of the service on this computer, for
// instance), else the service's own address.
std::string address(TarvikConnectorKind kind, std::string_view path);

// Whether a service's address may be called: https, or plain http to this machine only.
bool isSecureAddress(std::string_view url);

// One outside text as one path segment or one query value, so that it can add nothing to the address.
inline std::string segment(std::string_view text)
{
    return http::escapePathSegment(text);
}

// Sends a request that carries a key, through the one connection the connectors share. A key goes
// only over https, or to this machine: any other address fails with "connector.insecure" before a
// byte is sent, and no redirect is followed. Transport failures pass through as http::Error; a
// stop request ends the transfer as one.
http::Response send(http::Request request, std::stop_token stop = {});
// The same through a connection of the caller's.
http::Response send(http::Client& session, http::Request request, std::stop_token stop = {});

bool isSuccess(int status);

// A service's own message made fit for a failure text: the key never appears in it, and a long one
// is cut at a whole character.
std::string serviceMessage(std::string_view message, std::string_view key);
TarvikConnectorError serviceFailure(std::string_view message, std::string_view key);
// "HTTP " and the status.
TarvikConnectorError statusFailure(int status);
// The localized "connector.unreachable".
TarvikConnectorError unreachable();

// The body as JSON; malformed text throws the JSON reader's own error.
json::Value parsed(std::string_view body);

// The member when the value is an object holding it, else nothing.
const json::Value* member(const json::Value& value, std::string_view key);
std::optional<std::string> text(const json::Value& value, std::string_view key);
// The member when it is an array whose elements are all objects.
const json::Value* objects(const json::Value& value, std::string_view key);
bool isArrayOfObjects(const json::Value& value);

// Readers of an answer with a fixed shape: a required member that is missing or of another type
// makes the whole answer unreadable, and the failure says where (`path`, such as "data.issues").
// The body itself as such an answer: malformed JSON is unreadable too.
json::Value answer(std::string_view body);
const json::Value& objectAt(const json::Value& value, std::string_view path);
std::string requiredText(const json::Value& value, std::string_view key, std::string_view path);
const json::Value& requiredObject(const json::Value& value, std::string_view key, std::string_view path);
const json::Value& requiredArray(const json::Value& value, std::string_view key, std::string_view path);
// An optional member: absent or null reads as nothing; present with another type is unreadable.
std::optional<std::string> optionalText(const json::Value& value, std::string_view key, std::string_view path);
const json::Value* optionalObject(const json::Value& value, std::string_view key, std::string_view path);

} // namespace tarvik::connectors
