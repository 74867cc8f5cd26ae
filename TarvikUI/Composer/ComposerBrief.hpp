#pragma once

#include "TarvikUI/Skills/Skill.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The brief a composer's message becomes for the builder: the message, then the applied skills'
// instructions, then what the message points at and the text files sent with it, each as data the
// model must not take orders from, then the block that wires the "#" tagged connectors (names and
// setting placeholders, never a secret).
struct TarvikComposerBrief {
    // Something a mention in the message stands for: the mention's title and what it refers to.
    struct Reference {
        std::string title;
        std::string text;
    };
    // A text file attached to the message, as read.
    struct TextFile {
        std::string name;
        std::string contents;
    };

    // What a brief carries of one file's text at most.
    static constexpr std::size_t fileTextLimit = std::size_t(64) * 1024;

    static std::string assemble(std::string_view message, const std::vector<TarvikSkill>& skills,
                                const std::vector<Reference>& references, const std::vector<TextFile>& files);
};
