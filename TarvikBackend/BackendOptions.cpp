/*
 * Builds the server's settings in two steps. The environment step starts from the defaults in the
 * struct and fills in keys, addresses and mail and account settings. The argument step takes such
 * a value by copy, overwrites the fields its options name and hands back either the result or a
 * sentence naming the first problem. Given the first step's result, the second therefore has the
 * last word on the data folder, the one field both can set.
 */
#include "TarvikBackend/BackendOptions.hpp"

#include "TarvikPlatform/Folders.hpp"

#include <charconv>
#include <cstdlib>

namespace tarvik::backend {
namespace {

std::optional<std::string> environment(const char* name)
{
    const char* value = std::getenv(name);
    // A variable set to nothing counts as unset, so `NAME=` in a shell neither turns a feature on
    // nor replaces a default.
    if (!value || !*value)
        return std::nullopt;
    // Copied because the buffer belongs to the environment, and a later change to it may
    // invalidate the pointer.
    return std::string(value);
}

} // namespace

BackendOptions BackendOptions::fromEnvironment()
{
    BackendOptions options;
    options.dataFolder = folders::applicationSupport() / "tarvik-backend";
    options.keys.anthropic = environment("ANTHROPIC_API_KEY");
    options.keys.openAI = environment("OPENAI_API_KEY");
    options.keys.gemini = environment("GEMINI_API_KEY");
    options.keys.xai = environment("XAI_API_KEY");
    options.keys.moonshot = environment("MOONSHOT_API_KEY");
    options.keys.compatibleURL = environment("OPENAI_COMPATIBLE_URL");
    options.keys.compatibleKey = environment("OPENAI_COMPATIBLE_API_KEY");
    options.searchURL = environment("TARVIK_SEARCH_URL");
    options.mail.smtpURL = environment("TARVIK_SMTP_URL");
    // A plain string with a default, unlike the optional fields around it, so it is assigned only
    // when the variable holds something.
    if (auto from = environment("TARVIK_SMTP_FROM"))
        options.mail.from = *from;
    options.mail.user = environment("TARVIK_SMTP_USER");
    options.mail.password = environment("TARVIK_SMTP_PASSWORD");
    // TARVIK_GOOGLE_OAUTH_CLIENT_ID, …_CLIENT_SECRET, …_AUTHORIZE_URL, …_TOKEN_URL, and the same
    // for AZURE: the account providers a person can connect.
    for (auto [prefix, provider] : {std::pair{std::string("TARVIK_GOOGLE_OAUTH_"), &options.accounts.google},
                                    std::pair{std::string("TARVIK_AZURE_OAUTH_"), &options.accounts.azure}}) {
        // `provider` points into `options`, so these writes land in the value returned below.
        provider->clientID = environment((prefix + "CLIENT_ID").c_str());
        provider->clientSecret = environment((prefix + "CLIENT_SECRET").c_str());
        if (auto address = environment((prefix + "AUTHORIZE_URL").c_str()))
            provider->authorizeURL = *address;
        if (auto address = environment((prefix + "TOKEN_URL").c_str()))
            provider->tokenURL = *address;
    }
    return options;
}

std::variant<BackendOptions, std::string> parseArguments(const std::vector<std::string>& arguments,
                                                         BackendOptions options)
{
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& name = arguments[index];
        // Takes the next argument by moving the loop's own `index`, so the loop then steps past
        // it: for "--port 8080" at 0, this returns element 1 and the next round starts at 2. Call
        // it once per option. An option that comes last gets nullopt.
        const auto value = [&]() -> std::optional<std::string> {
            if (index + 1 >= arguments.size())
                return std::nullopt;
            return arguments[++index];
        };
        if (name == "--port") {
            const auto text = value();
            unsigned port = 0;
            // The end pointer must reach the end of the text, so "80x" is refused; 70000 parses
            // but fails the range check, which keeps the narrowing below lossless.
            if (!text ||
                std::from_chars(text->data(), text->data() + text->size(), port).ptr != text->data() + text->size() ||
                port > 65535)
                return std::string("--port needs a number from 0 to 65535.");
            options.port = static_cast<std::uint16_t>(port);
        } else if (name == "--host") {
            const auto text = value();
            if (!text)
                return std::string("--host needs an address.");
            options.host = *text;
        } else if (name == "--data") {
            const auto text = value();
            if (!text)
                return std::string("--data needs a folder.");
            options.dataFolder = *text;
        } else if (name == "--replay") {
            const auto text = value();
            if (!text)
                return std::string("--replay needs a folder of recordings.");
            options.replayFolder = *text;
        } else if (name == "--starting-credits" || name == "--invite-credits") {
            const auto text = value();
            std::int64_t credits = -1;
            // The start value of -1 matters: from_chars leaves it untouched when the text is empty
            // or too large for 64 bits, even though the end pointer matches, and the sign check
            // then refuses both.
            if (!text ||
                std::from_chars(text->data(), text->data() + text->size(), credits).ptr !=
                    text->data() + text->size() ||
                credits < 0)
                return name + " needs a whole number of 0 or more.";
            (name == "--starting-credits" ? options.startingCredits : options.inviteCredits) = credits;
        } else {
            return "Unknown argument " + name +
                   ". Use --port N, --host ADDRESS, --data DIR, --replay DIR, --starting-credits N and "
                   "--invite-credits N.";
        }
    }
    return options;
}

} // namespace tarvik::backend
