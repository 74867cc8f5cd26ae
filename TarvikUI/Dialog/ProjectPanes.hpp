#pragma once

#include "TarvikUI/Creation/Project.hpp"
#include "TarvikViews/Binding.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <optional>
#include <string>

// A project's own material on the conversation screen while the conversation is empty: its
// instructions (the project's summary, edited in a sheet) and its files. The panes change the
// project only through the shared `project` value (Save writes the summary, `removeFile` the file
// list); adding a file is left to the owner through `onAddProjectFile`. The editing flag and the
// draft are the screen's view state, shared with the panes.
struct TarvikProjectPanes {
    tarvik::views::Binding<std::optional<TarvikProject>> project;
    tarvik::views::Binding<bool> editingInstructions;
    tarvik::views::Binding<std::string> draftInstructions;
    std::function<void()> onAddProjectFile;

    // The screen's body while it has no block: with a project, its header and the pane switcher
    // (padded here); then the library pane in a scroll view when it is chosen and there is a project,
    // else the prompt centred between two flexible spaces above the composer.
    static tarvik::views::View emptyProjectBody(bool hasProject, bool libraryChosen, tarvik::views::View projectHeader,
                                                tarvik::views::View paneSwitcher, tarvik::views::View libraryContent,
                                                tarvik::views::View emptyChatPrompt, tarvik::views::View composer);

    // The instructions card above the files card.
    tarvik::views::View libraryContent(const tarvik::views::ViewContext& context) const;
    tarvik::views::View instructionsCard(const tarvik::views::ViewContext& context) const;
    tarvik::views::View filesCard(const tarvik::views::ViewContext& context) const;
    // The sheet's content; the screen presents it bound to `editingInstructions`.
    tarvik::views::View instructionsEditor(const tarvik::views::ViewContext& context) const;

    // Writes the trimmed draft into the project current now (when there is one) and closes the sheet.
    void save() const;
    // Takes every file with `file`'s id out of the project; asks nothing and reports nothing.
    void removeFile(const TarvikProjectFile& file) const;
};
