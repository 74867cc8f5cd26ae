#pragma once

#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// A named way of working an agent is told to follow: its "/" command, a one-line summary, the
// instructions the model is given, a symbol and where it came from.
struct TarvikSkill {
    struct Source {
        struct BuiltIn {
            friend bool operator==(const BuiltIn&, const BuiltIn&) = default;
        };
        struct Written {
            friend bool operator==(const Written&, const Written&) = default;
        };
        // The absolute address the skill was imported from.
        struct Imported {
            std::string url;
            friend bool operator==(const Imported&, const Imported&) = default;
        };

        std::variant<BuiltIn, Written, Imported> value;

        static Source builtIn() { return {BuiltIn{}}; }
        static Source written() { return {Written{}}; }
        static Source imported(std::string url) { return {Imported{std::move(url)}}; }

        bool isBuiltIn() const { return std::holds_alternative<BuiltIn>(value); }
        bool isImported() const { return std::holds_alternative<Imported>(value); }
        // The address of an imported skill; empty for the other two.
        std::string importedURL() const;
        // "Built in", "Written by you", or the host an imported skill came from.
        std::string localizedName() const;

        friend bool operator==(const Source&, const Source&) = default;
    };

    tarvik::Uuid id;
    std::string name;
    std::string command;
    std::string summary;
    std::string instructions;
    std::string symbol;
    Source source;

    // "/" and the command.
    std::string slashToken() const { return "/" + command; }
    // Whether the instructions give the model anything to do.
    bool isRunnable() const;
    // The phrases of the instructions that read like an attempt to take over an agent, shown to
    // the person before an imported or written skill is added.
    std::vector<std::string> takeoverPhrases() const;

    // The three skills the phone-style catalogue starts with; made once per run.
    static const std::vector<TarvikSkill>& sample();

    friend bool operator==(const TarvikSkill&, const TarvikSkill&) = default;
};

// The 23 built-in thinking skills, each made once per run with an id of that run: they are found
// again by command, never by id.
namespace TarvikSkillLibrary {

const std::vector<TarvikSkill>& all();
// The library skill whose command is exactly `command`, or nullptr.
const TarvikSkill* skill(std::string_view command);

} // namespace TarvikSkillLibrary

namespace TarvikSkillCommand {

// A command no other skill of `taken` has, for a name that gives no command of its own (one made
// only of punctuation): "skill", else "skill-2", "skill-3", …
std::string fallback(const std::set<std::string>& taken);

} // namespace TarvikSkillCommand

template <>
struct tarvik::json::Coding<TarvikSkill::Source> {
    static Value encode(const TarvikSkill::Source& value);
    static TarvikSkill::Source decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikSkill> {
    static Value encode(const TarvikSkill& value);
    static TarvikSkill decode(const Value& value, const Path& path);
};
