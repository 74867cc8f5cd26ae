/*
 * Finds the skills a message calls for and puts their instructions in front of it. enrich()
 * gathers the mentions, resolves each against the applied skills and the catalog, and sorts the
 * outcome into skills to show and commands to report as unknown. Skills are held as pointers into
 * the caller's vectors, which must stay unchanged during the call; the returned text is a copy.
 */
#include "TarvikUI/Skills/SkillHandoff.hpp"

#include "TarvikPlatform/Regex.hpp"
#include "TarvikPlatform/Text.hpp"

#include <algorithm>
#include <map>

namespace TarvikSkillHandoff {

// "/fix-bug, then /test and /fix-bug" gives "fix-bug" and "test". A path such as "src/main" gives
// nothing, because its "/" follows a word character.
std::vector<std::string> mentionedCommands(std::string_view text)
{
    // A "/" that starts a word, then lower-case words joined by single hyphens.
    static const tarvik::text::Regex mention(R"((?<![\w/])\/([a-z0-9]+(?:-[a-z0-9]+)*))");
    std::vector<std::string> commands;
    for (const tarvik::text::RegexMatch& match : mention.allMatches(text)) {
        std::string command(*match.group(text, 1));
        if (std::ranges::find(commands, command) == commands.end())
            commands.push_back(std::move(command));
    }
    return commands;
}

std::string enrich(std::string_view text, const std::vector<TarvikSkill>& applied,
                   const std::vector<TarvikSkill>& catalog)
{
    const std::vector<std::string> mentioned = mentionedCommands(text);
    std::map<std::string, const TarvikSkill*> byCommand;
    for (const TarvikSkill& skill : applied)
        if (skill.isRunnable())
            byCommand[skill.command] = &skill;
    // Skills that come in through a mention only, in mention order.
    std::vector<const TarvikSkill*> mentionedOnly;
    std::vector<std::string> missing;
    const auto appliedHas = [&](const std::string& command) {
        return std::ranges::find(applied, command, &TarvikSkill::command) != applied.end();
    };
    for (const std::string& command : mentioned) {
        const auto inCatalog = std::ranges::find(catalog, command, &TarvikSkill::command);
        // A command whose applied skill is not runnable is absent from `byCommand` yet still
        // counts as applied, so a mention of it is neither added to the block nor reported as
        // unknown.
        if (!byCommand.contains(command) && inCatalog != catalog.end()) {
            byCommand[command] = &*inCatalog;
            if (!appliedHas(command))
                mentionedOnly.push_back(&*inCatalog);
        }
        if (inCatalog == catalog.end() && !appliedHas(command))
            missing.push_back(command);
    }
    std::vector<const TarvikSkill*> shown;
    for (const TarvikSkill& skill : applied)
        if (skill.isRunnable())
            shown.push_back(&skill);
    shown.insert(shown.end(), mentionedOnly.begin(), mentionedOnly.end());
    // An unknown command alone is enough for the block: with nothing applied and an empty catalog,
    // "/foo" still produces a section telling the model that it is not installed.
    if (shown.empty() && missing.empty())
        return std::string(text);

    std::vector<std::string> lines{
        "— Skills to follow (MANDATORY) —",
        "The user selected these skills for this message. Read every",
        "instruction below and DO the work they describe. Do not summarize",
        "the skill. Do not skip steps. The skill is the job.",
        "",
    };
    for (const TarvikSkill* skill : shown) {
        lines.push_back("### Skill /" + skill->command + " — " + skill->name);
        lines.push_back(tarvik::text::trimmingWhitespaceAndNewlines(skill->instructions));
        lines.emplace_back();
    }
    for (const std::string& command : missing) {
        lines.push_back("### Skill /" + command);
        lines.emplace_back("UNKNOWN — tell the user this skill is not installed.");
        lines.emplace_back();
    }
    lines.emplace_back("— User message —");
    lines.emplace_back(text);
    return tarvik::text::joined(lines, "\n");
}

} // namespace TarvikSkillHandoff
