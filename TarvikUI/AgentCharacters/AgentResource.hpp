#pragma once

#include "TarvikPlatform/Json.hpp"

#include <functional>
#include <string>

class TarvikUIBundle;

// Reads the shipped agents document `name`.json (a "version" and a list "agents") and hands each
// agent with its key path to `read`, which throws a decode error for one that does not read.
// Returns false when the file is missing or unreadable or any part of it fails to decode.
bool readAgentsResource(const TarvikUIBundle& bundle, const std::string& name,
                        const std::function<void(const tarvik::json::Value&, const tarvik::json::Path&)>& read);
