#pragma once

#include "TarvikKit/Agent/AgentDefinition.hpp"
#include "TarvikServices/Supabase/SupabaseConfig.hpp"

#include <cstddef>
#include <optional>
#include <string>

// Private share links: a whole agent definition carried in a link's "d" item as URL-safe Base64
// of its JSON, with its name in "n" for the human reader.
//
// A link is outside input. The agent read from one is in its shareable form, its grant is held to
// its domain's ceiling and to what the agent builder could give, and a link that names an agent
// made by ViruviRedaro, or an id that cannot stand as a file name, is refused.
struct TarvikOrbShare {
    // Longest "d" item read, and the deepest nesting its JSON may have; a definition needs far less.
    static constexpr std::size_t maximumPayload = 64 * 1024;
    static constexpr std::size_t maximumDepth = 8;
    // Said wherever an agent from a link is offered or shown: it is not kept past this run.
    static constexpr const char* forThisRun =
        "Added from a link for this run only. After a restart it is gone until the link is opened again.";
    // The maker's web site, whose "/agent" links are handed to the application.
    static constexpr const char* site = TarvikSupabaseConfig::makerSite;

    TarvikOrbShare() = delete;

    // The link for a definition on `site` (scheme and host, no trailing "/"); none when the site
    // does not form an address.
    static std::optional<std::string> link(const TarvikAgentDefinition& definition, const std::string& site);
    // What reading a link came to: the agent it carries, or the sentence saying why it was refused.
    struct Reading {
        std::optional<TarvikAgentDefinition> agent;
        std::string refusal;
    };
    static Reading read(const std::string& url);
    // The agent a link carries; none when it carries no agent that may be received.
    static std::optional<TarvikAgentDefinition> agent(const std::string& url) { return read(url).agent; }
    // Whether an incoming link is a share link: the application's own "agent" links, and the
    // maker's "/agent" pages.
    static bool isShareLink(const std::string& url);
};
