#pragma once

#include "TarvikUI/Composer/ComposerView.hpp"
#include "TarvikUI/Composer/Dictation.hpp"

#include <memory>

// One evaluation of a composer's body: its inputs, its own state and what it does with them. The
// view's parts and handlers are built from it and keep copies of it; the inputs are shared among
// those copies, since the candidates and skills they hold may be thousands long.
struct TarvikComposerSession {
    std::shared_ptr<const TarvikComposerView> view;
    tarvik::views::Binding<std::vector<TarvikSkill>> appliedSkills;
    std::shared_ptr<TarvikDictation> dictation;
    tarvik::views::Binding<std::optional<std::string>> dictationNotice;
    tarvik::views::Binding<bool> showPlatform;
    tarvik::views::Binding<bool> isFocused;
    tarvik::views::Binding<std::string> dictationAnchor;
    tarvik::views::Binding<double> smoothedProgress;
    tarvik::views::Binding<bool> indeterminatePhase;
    // The text the composer itself wrote last; a change to anything else while listening is the
    // person's (or the owner's) and ends the dictation.
    tarvik::views::Binding<std::optional<std::string>> written;
    bool reduceMotion = false;
    tarvik::views::ColorScheme colorScheme = tarvik::views::ColorScheme::light;
    bool regularWidth = false;

    static TarvikComposerSession make(const TarvikComposerView& view, tarvik::views::ViewContext& context);

    void write(std::string next) const;
    void send() const;
    void beginMention() const;
    void applyMention(const TarvikMentionItem& item) const;
    void applyPlugin(const TarvikPluginRef& plugin) const;
    void applySkill(const TarvikSkill& skill) const;
    TarvikComposerView::RightIdentity rightIdentity() const;
    void handleRightButton() const;
    void transcriptChanged(const std::string& transcript) const;
    void phaseChanged(const TarvikDictation::Phase& phase) const;
    void textChanged(const std::string& text) const;

    // The parts of the body.
    tarvik::views::View popup(tarvik::views::ViewContext& context) const;
    tarvik::views::View progressLine(tarvik::views::ViewContext& context) const;
    tarvik::views::View toolBanner(tarvik::views::ViewContext& context, TarvikTool tool,
                                   tarvik::views::Binding<std::optional<TarvikTool>> binding) const;
    tarvik::views::View skillChips(tarvik::views::ViewContext& context) const;
    tarvik::views::View attachmentsRow(tarvik::views::ViewContext& context) const;
    tarvik::views::View serviceControls(tarvik::views::ViewContext& context) const;
    tarvik::views::View listeningChrome(tarvik::views::ViewContext& context) const;
    tarvik::views::View textArea(tarvik::views::ViewContext& context) const;
    tarvik::views::View plainCard(tarvik::views::ViewContext& context) const;
    double margin() const { return regularWidth ? 24 : 20; }
};
