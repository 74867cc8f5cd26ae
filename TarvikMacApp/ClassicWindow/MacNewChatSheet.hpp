#pragma once

#include "TarvikMacApp/Library/MacLibrary.hpp"
#include "TarvikMacApp/Library/MacSettings.hpp"
#include "TarvikViews/Binding.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <string>
#include <vector>

// The sheet of the classic window in which a new chat is composed before it exists: its name, its
// folder, an optional project, where its builds run and which model answers. It edits its own copy
// of the draft; Start hands the finished copy to `onCreate`, and the close button, Cancel and
// Escape call `onCancel`. The sheet never closes itself: its owner ends the presentation.
struct TarvikMacNewChatSheet {
    // The draft the sheet starts from; later changes of the owner's value do not reach it.
    TarvikMacDraft draft;
    std::vector<TarvikMacFolder> folders;
    TarvikMacSettings settings;
    std::function<void(const TarvikMacDraft&)> onCreate;
    std::function<void()> onCancel;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;

    // Whether Start may be used: always, except for a server whose host is blank (spaces and tabs).
    static bool canStart(const TarvikMacDraft& draft, const std::string& serverHost);
    // What Start hands over: the draft, a server taking the host exactly as typed.
    static TarvikMacDraft started(TarvikMacDraft draft, const std::string& serverHost);
    // Asks for a folder and makes it the draft's project in place of any repository; a blank title
    // takes the folder's name. A cancelled panel changes nothing.
    static void chooseFolder(tarvik::views::Binding<TarvikMacDraft> draft,
                             const tarvik::views::OpenPanelKey::Value& openPanel);

private:
    tarvik::views::View form(tarvik::views::Binding<TarvikMacDraft> composed, tarvik::views::Binding<std::string> host,
                             tarvik::views::Binding<bool> titleFocused,
                             const tarvik::views::OpenPanelKey::Value& openPanel) const;
    tarvik::views::View field(const std::string& label, tarvik::views::View content) const;
    tarvik::views::View folderPicker(tarvik::views::Binding<TarvikMacDraft> composed) const;
    tarvik::views::View repoPicker(tarvik::views::Binding<TarvikMacDraft> composed,
                                   const tarvik::views::OpenPanelKey::Value& openPanel) const;
    tarvik::views::View runPicker(tarvik::views::Binding<TarvikMacDraft> composed,
                                  tarvik::views::Binding<std::string> host) const;
    tarvik::views::View runRow(tarvik::views::Binding<TarvikMacDraft> composed,
                               const TarvikRunLocation& location) const;
    tarvik::views::View modelPicker(tarvik::views::Binding<TarvikMacDraft> composed) const;
    tarvik::views::View chosenRow(const std::string& symbol, const std::string& title, const std::string& detail,
                                  std::function<void()> clear) const;
    tarvik::views::View chip(const std::string& title, bool selected, std::function<void()> action) const;
    tarvik::views::View smallButton(const std::string& title, const std::string& symbol,
                                    std::function<void()> action) const;
    tarvik::views::View footer(tarvik::views::Binding<TarvikMacDraft> composed,
                               tarvik::views::Binding<std::string> host) const;
};
