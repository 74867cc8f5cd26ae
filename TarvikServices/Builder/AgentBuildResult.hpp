#pragma once

#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Uuid.hpp"
#include "TarvikServices/AppDocument/AppDocument.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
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

// The one JSON object a builder model answers with. Every key is read on its own: one that is
// missing, null or of the wrong shape leaves its field absent and the others are still read.
struct TarvikAgentEnvelope {
    std::optional<std::string> thought{};
    std::optional<std::vector<std::string>> plan{};
    std::optional<std::vector<std::string>> todos{};
    std::optional<std::vector<TarvikAgentQuestion>> questions{};
    std::optional<std::vector<TarvikNarrationBeat>> narration{};
    std::optional<TarvikAppDocument> document{};
    std::optional<std::vector<TarvikSourceFile>> files{};
    friend bool operator==(const TarvikAgentEnvelope&, const TarvikAgentEnvelope&) = default;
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
    // Answered, in any of its turns, from the backend's recordings rather than by a model.
    bool recorded = false;

    // Questions wait for an answer, and so does a plan of to-dos without a document.
    bool needsUserInput() const;

    // The thought shown when the model gave none worth showing; the brief is not consulted.
    static std::string seedThought(std::string_view brief);
    // Runs of characters that are not white space or line breaks.
    static std::size_t wordCount(std::string_view text);
    // The trimmed thought, the seed thought in place of a generic one, and the seed thought
    // after one shorter than `minimumWords`.
    static std::string ensureThought(std::string_view thought, std::string_view brief, std::size_t minimumWords);
    // The person's own words of a brief (after a skill's "— User message —" marker, without
    // leading slash commands), cut to `limit` words joined by single spaces.
    static std::string shortSubject(std::string_view text, std::size_t limit);
    // At most four words naming what the brief asks for, without the filler words.
    static std::string productLabel(std::string_view brief);
    static std::vector<std::string> provisionalPlan(std::string_view brief);
    // The plan lines read off a document: its first screens and collections, wiring and a check.
    static std::vector<std::string> planFrom(const TarvikAppDocument& document);
    // A complete result around a ready document, its prose made from the document and the brief.
    static TarvikAgentBuildResult synthesizing(TarvikAppDocument document, std::string_view brief);

    friend bool operator==(const TarvikAgentBuildResult&, const TarvikAgentBuildResult&) = default;
};

namespace tarvik::builderReply {

// Whether a thought is a placeholder with nothing of the brief in it.
bool isGenericThought(std::string_view text);

} // namespace tarvik::builderReply

template <>
struct tarvik::json::Coding<TarvikAgentQuestion> {
    static Value encode(const TarvikAgentQuestion&);
    // A missing or malformed id gets a fresh one; the prompt and the options are required.
    static TarvikAgentQuestion decode(const Value&, const Path&);
};

template <>
struct tarvik::json::Coding<TarvikNarrationBeat> {
    static Value encode(const TarvikNarrationBeat&);
    static TarvikNarrationBeat decode(const Value&, const Path&);
};

template <>
struct tarvik::json::Coding<TarvikAgentEnvelope> {
    static Value encode(const TarvikAgentEnvelope&);
    // Fails only when the value is not an object.
    static TarvikAgentEnvelope decode(const Value&, const Path&);
};
