#pragma once

#include "TarvikPlatform/Uuid.hpp"
#include "TarvikUI/AppDocument/AppDocument.hpp"

#include <optional>
#include <string>
#include <vector>

// A clarifying question of the builder, with its suggested answers.
struct TarvikAgentQuestion {
    tarvik::Uuid id;
    std::string prompt{};
    std::vector<std::string> options{};
    friend bool operator==(const TarvikAgentQuestion&, const TarvikAgentQuestion&) = default;
};

// What the builder says, or names as made, while it works.
struct TarvikNarrationBeat {
    std::optional<std::string> text{};
    std::optional<std::string> made{};
    friend bool operator==(const TarvikNarrationBeat&, const TarvikNarrationBeat&) = default;
};

// What one build turn yields: the built document and the prose around it.
struct TarvikAgentBuildResult {
    std::optional<TarvikAppDocument> document{};
    std::string thought{};
    std::vector<std::string> plan{};
    std::vector<std::string> todos{};
    std::vector<TarvikAgentQuestion> questions{};
    std::vector<TarvikNarrationBeat> narration{};
    std::vector<TarvikSourceFile> files{};

    // A complete result around a ready document; the prose is the builder agent's to write, and
    // until it is, the result carries the document alone.
    static TarvikAgentBuildResult synthesizing(TarvikAppDocument document, std::string_view /* brief */)
    {
        return TarvikAgentBuildResult{.document = std::move(document)};
    }

    friend bool operator==(const TarvikAgentBuildResult&, const TarvikAgentBuildResult&) = default;
};
