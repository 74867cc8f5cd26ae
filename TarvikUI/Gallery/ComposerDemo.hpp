#pragma once

#include "TarvikUI/Composer/ComposerView.hpp"
#include "TarvikViews/View.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The gallery's live composer: typing works, attach adds sample attachments, and a send starts a
// fake build whose progress and status line advance on the frame clock until it completes.
struct ComposerDemoView {
    static constexpr int totalFiles = 120;
    static constexpr std::array<std::string_view, 3> attachmentNames{"Reference screenshot", "Streak sketch",
                                                                     "Old widget"};
    // One step of the fake build: every `tick` seconds progress rises by `step`.
    static constexpr double tick = 0.6;
    static constexpr double step = 0.06;

    // A sample attachment: a fresh id, the name, the symbol "photo" and no picture.
    static TarvikComposerAttachment sampleAttachment(std::string_view name);
    // The attachments after a tap on attach: the name follows the count, and nothing is added once
    // every name has been used.
    static std::vector<TarvikComposerAttachment> addAttachment(std::vector<TarvikComposerAttachment> pending);
    // The status line for `filesDone` of `filesInAll`.
    static std::string statusText(int filesDone, int filesInAll);
    // The files done at `progress`, never more than in all.
    static int filesDone(double progress);

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
    friend bool operator==(const ComposerDemoView&, const ComposerDemoView&) = default;
};

// Six composers frozen in labelled states side by side: rest, focus, text, attachments, generating
// and long text.
struct ComposerStateMatrix {
    std::string sampleText;
    std::string longText;

    // One labelled composer; nothing typed or attached changes what it shows.
    static tarvik::views::View matrixRow(std::string label, std::string text, double morph,
                                         std::vector<TarvikComposerAttachment> attachments,
                                         std::optional<std::string> status, std::optional<double> progress);

    tarvik::views::View body() const;
    friend bool operator==(const ComposerStateMatrix&, const ComposerStateMatrix&) = default;
};

// The composer configuration every gallery composer shares, over the given text and attachments.
TarvikComposerView tarvikGalleryComposer(tarvik::views::Binding<std::string> text,
                                         tarvik::views::Binding<std::vector<TarvikComposerAttachment>> attachments);
