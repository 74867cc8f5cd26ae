/*
 * Builds a request's system prompt by sorting pointers to its instructions by trust and joining
 * their texts.
 */
#include "TarvikKit/Model/ModelRequest.hpp"

#include <algorithm>

std::string TarvikModelRequest::systemText() const
{
    std::vector<const TarvikInstruction*> ordered;
    for (const TarvikInstruction& instruction : instructions)
        ordered.push_back(&instruction);
    // The smallest trust value comes first, and sorting pointers leaves the request's own order
    // untouched.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const TarvikInstruction* a, const TarvikInstruction* b) { return a->trust < b->trust; });
    std::string text;
    for (const TarvikInstruction* instruction : ordered) {
        if (instruction != ordered.front())
            text += "\n\n";
        text += instruction->text;
    }
    return text;
}
