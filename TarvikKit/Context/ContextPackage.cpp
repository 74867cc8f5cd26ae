/*
 * Turns the included items into what an agent is given, splitting them by kind so that none goes
 * out as both content and instruction; omitted items are not used.
 */
#include "TarvikKit/Context/ContextPackage.hpp"

std::vector<std::string> TarvikContextPackage::provenance() const
{
    std::vector<std::string> lines;
    lines.reserve(items.size());
    for (const auto& item : items)
        lines.push_back(std::string(tarvik::rawName(item.kind())) + ": " + item.content.source);
    return lines;
}

std::string TarvikContextPackage::asContent() const
{
    std::string text;
    bool first = true;
    for (const auto& item : items) {
        if (item.kind() == TarvikContextItem::Kind::instruction)
            continue;
        // A flag rather than the position decides, since skipped instructions may come first.
        if (!first)
            text += "\n\n";
        text += item.content.rendered();
        first = false;
    }
    return text;
}

std::vector<TarvikInstruction> TarvikContextPackage::asInstructions() const
{
    std::vector<TarvikInstruction> instructions;
    for (const auto& item : items) {
        if (item.kind() != TarvikContextItem::Kind::instruction)
            continue;
        // An instruction that `make` refuses appears in neither output, since `asContent` skips it
        // by kind.
        if (auto instruction = TarvikInstruction::make(item.content.text, item.content.trust, item.content.source))
            instructions.push_back(std::move(*instruction));
    }
    return instructions;
}
