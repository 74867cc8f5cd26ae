#pragma once

#include "TarvikMacApp/AccountStore/OrbAuth.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/WorkHandoff.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::http {
class Client;
}

// "-computerprobe": one raw call of the backend's computer function, built from the command line
// so that any verb and body can be tried; the answer is printed, or the screenshot it carries saved.
namespace TarvikMacComputerProbe {

struct Context {
    TarvikOrbAuth& auth;
    // Where the waiting happens; its owner ends before the sign-in object.
    tarvik::WorkHandoff& work;
    std::shared_ptr<tarvik::http::Client> client;
    std::function<void(int status)> end;
};

// Makes the call for `verb` (and the machine `sandbox`), reading "-input", "-cmd" and "-out" from
// `arguments` (the executable's path first).
void run(const Context& context, const std::string& verb, const std::optional<std::string>& sandbox,
         const std::vector<std::string>& arguments);

// The object an "-input" list names: pieces split at commas, each a key and a value split at its
// first "="; whole integers go as numbers, a later key replaces an earlier one, anything else is
// left out.
tarvik::json::Value inputObject(std::string_view list);
// The request body for `verb`, `sandbox` and the "-input" and "-cmd" values of `arguments`.
tarvik::json::Value request(const std::string& verb, const std::optional<std::string>& sandbox,
                            const std::vector<std::string>& arguments);
// What is printed of an answer: its first 1200 bytes when they are whole UTF-8, else nothing.
std::string excerpt(std::string_view body);

} // namespace TarvikMacComputerProbe
