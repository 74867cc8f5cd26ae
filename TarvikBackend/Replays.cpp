#include "TarvikBackend/Replays.hpp"

#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/Text.hpp"

#include <algorithm>
#include <stdexcept>

namespace tarvik::backend {
namespace {

std::vector<std::string> eventsOf(const std::string& text)
{
    std::vector<std::string> events;
    std::string current;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line(text.data() + start, end - start);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.empty()) {
            if (!current.empty())
                events.push_back(std::move(current));
            current.clear();
        } else {
            current += std::string(line) + "\n";
        }
        start = end + 1;
    }
    if (!current.empty())
        events.push_back(std::move(current));
    return events;
}

bool containsWord(const std::string& text, const std::string& word)
{
    const auto isWordCharacter = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const bool startsWord = at == 0 || !isWordCharacter(text[at - 1]);
        const bool endsWord = at + word.size() == text.size() || !isWordCharacter(text[at + word.size()]);
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

} // namespace

Replays Replays::load(const std::filesystem::path& folder)
{
    Replays replays;
    for (WireShape shape : {WireShape::anthropicMessages, WireShape::chatCompletions, WireShape::openAIResponses,
                            WireShape::geminiContents}) {
        const std::filesystem::path shelfFolder = folder / folderName(shape);
        Shelf shelf;
        const auto fallback = readFileIfPresent(shelfFolder / "default.sse");
        const auto whole = readFileIfPresent(shelfFolder / "default.json");
        if (!fallback || !whole)
            throw std::runtime_error("The recordings in " + shelfFolder.string() +
                                     " need a default.sse and a default.json.");
        shelf.fallback = {"default", eventsOf(*fallback)};
        shelf.wholeAnswer = *whole;
        for (const auto& entry : std::filesystem::directory_iterator(shelfFolder)) {
            const auto name = entry.path().stem().string();
            if (entry.path().extension() != ".sse" || name == "default")
                continue;
            if (name == "dispatcher") {
                shelf.dispatcher = Recording{name, eventsOf(*readFileIfPresent(entry.path()))};
                continue;
            }
            shelf.keyed.push_back({text::lowercased(name), eventsOf(*readFileIfPresent(entry.path()))});
        }
        std::sort(shelf.keyed.begin(), shelf.keyed.end(),
                  [](const Recording& a, const Recording& b) { return a.name < b.name; });
        replays.m_shelves.emplace(shape, std::move(shelf));
    }
    return replays;
}

const Replays::Recording& Replays::streamFor(WireShape shape, const std::string& lastUserText) const
{
    const Shelf& shelf = m_shelves.at(shape);
    if (shelf.dispatcher && lastUserText.starts_with(dispatcherOpening))
        return *shelf.dispatcher;
    const std::string text = text::lowercased(lastUserText);
    for (const Recording& recording : shelf.keyed) {
        if (containsWord(text, recording.name))
            return recording;
    }
    return shelf.fallback;
}

const std::string& Replays::wholeAnswerFor(WireShape shape) const
{
    return m_shelves.at(shape).wholeAnswer;
}

} // namespace tarvik::backend
