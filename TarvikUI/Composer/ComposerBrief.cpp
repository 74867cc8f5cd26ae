#include "TarvikUI/Composer/ComposerBrief.hpp"

#include "TarvikKit/Trust/Content.hpp"
#include "TarvikKit/Trust/SecretScanner.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/Connectors/PluginHash.hpp"

#include <variant>

namespace {

std::string fenced(std::string text, std::string source)
{
    return TarvikContent{std::move(text), TarvikTrust::external, std::move(source), std::nullopt}.rendered();
}

// A file's text cut to the limit without splitting a character.
std::string cut(const std::string& contents)
{
    if (contents.size() <= TarvikComposerBrief::fileTextLimit)
        return contents;
    std::size_t end = TarvikComposerBrief::fileTextLimit;
    while (end > 0 && (static_cast<unsigned char>(contents[end]) & 0xC0) == 0x80)
        --end;
    return contents.substr(0, end);
}

} // namespace

std::string TarvikComposerBrief::assemble(std::string_view message, const std::vector<TarvikSkill>& skills,
                                          const std::vector<Reference>& references, const std::vector<TextFile>& files)
{
    std::vector<std::string> parts{std::string(message)};
    std::vector<std::string> skillLines;
    for (const TarvikSkill& skill : skills) {
        if (!skill.isRunnable())
            continue;
        skillLines.push_back("### Skill /" + skill.command + " — " + skill.name);
        const std::string instructions = tarvik::text::trimmingWhitespaceAndNewlines(skill.instructions);
        // Only the skills that come with the application speak in its name; the person's own and
        // imported ones may hold anything and reach the model as data.
        skillLines.push_back(skill.source.isBuiltIn() ? instructions
                                                      : fenced(instructions, "the skill /" + skill.command));
        skillLines.emplace_back();
    }
    if (!skillLines.empty()) {
        skillLines.insert(skillLines.begin(), {"— Skills to follow (MANDATORY) —",
                                               "The user selected these skills for this message. Read every",
                                               "instruction below and DO the work they describe.", ""});
        parts.push_back(tarvik::text::joined(skillLines, "\n"));
    }
    if (!references.empty()) {
        std::vector<std::string> lines{"— What the message mentions —"};
        for (const Reference& reference : references)
            lines.push_back(fenced(reference.text, "the mention @\"" + reference.title + "\""));
        parts.push_back(tarvik::text::joined(lines, "\n"));
    }
    if (!files.empty()) {
        std::vector<std::string> lines{"— Files sent with the message —"};
        for (const TextFile& file : files)
            lines.push_back(fenced(TarvikSecretScanner::redact(cut(file.contents)).text, "the file " + file.name));
        parts.push_back(tarvik::text::joined(lines, "\n"));
    }
    std::string brief = tarvik::text::joined(parts, "\n\n");
    // Only the person's own words tag connectors: a tag inside a file or a mention wires nothing.
    const std::string resolved = TarvikPluginHandoff::resolve(message);
    return brief + resolved.substr(message.size());
}
