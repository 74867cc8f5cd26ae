#pragma once

#include "TarvikEngine/Command.hpp"
#include "TarvikKit/Brain/Brain.hpp"
#include "TarvikKit/Link/LinkTurn.hpp"
#include "TarvikMacApp/Library/MacSettings.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/View.hpp"

#include <string>
#include <vector>

// The classic three-column window over the central model: the folder sidebar, a centre column
// whose pane the model chooses (the chat, the project's system, world, time, team and decisions,
// and the console), and the inspector with the team and the phone pairing. The window keeps no
// state of its own: it reads the model and changes it only through the model's fields and
// operations, and it shows the new-chat and settings sheets while the model asks for them.
struct TarvikMacWindow {
    TarvikMacModel* model = nullptr;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;

    // The turns the chat pane shows: the open chat's, or every turn recorded when none is open.
    static std::vector<TarvikLinkTurn> visibleTurns(const TarvikMacModel& model);
    // The brain's active decisions in stored order; none without a brain.
    static std::vector<TarvikDecision> activeDecisions(const std::optional<TarvikBrain>& brain);
    // Asks for a folder and opens it as the project; the open chat, filed or still pending, takes
    // the folder as its project. A cancelled panel changes nothing.
    static void chooseProject(TarvikMacModel& model, const tarvik::views::OpenPanelKey::Value& openPanel);
    // What the console's body says instead of the output, or none when it shows the output.
    static std::optional<std::string> consoleNoteText(const TarvikMacModel& model);

    // The chat pane: the empty-chat view without visible turns, else the transcript scrolled to the newest.
    tarvik::views::View chat(const TarvikMacSettings& settings) const;
    // The column of `turns`, without the scroll view around it.
    tarvik::views::View transcript(const TarvikMacSettings& settings, const std::vector<TarvikLinkTurn>& turns) const;

private:
    tarvik::views::View centreColumn(const TarvikMacSettings& settings,
                                     const tarvik::views::OpenPanelKey::Value& openPanel) const;
    tarvik::views::View centre(const TarvikMacSettings& settings) const;
    tarvik::views::View centreHeader(const TarvikMacSettings& settings,
                                     const tarvik::views::OpenPanelKey::Value& openPanel) const;
    tarvik::views::View paneStrip(const TarvikMacSettings& settings) const;

    tarvik::views::View emptyChat(const TarvikMacSettings& settings) const;
    tarvik::views::View turnView(const TarvikMacSettings& settings, const TarvikLinkTurn& turn) const;

    tarvik::views::View welcome(const TarvikMacSettings& settings) const;
    tarvik::views::View console(const TarvikMacSettings& settings) const;
    tarvik::views::View runButton(const TarvikMacSettings& settings, const std::string& title,
                                  const TarvikCommand& command) const;
    tarvik::views::View consoleNote(const TarvikMacSettings& settings, const std::string& text) const;
    tarvik::views::View consoleOutput(const TarvikMacSettings& settings) const;
    tarvik::views::View decisions(const TarvikMacSettings& settings) const;
};
