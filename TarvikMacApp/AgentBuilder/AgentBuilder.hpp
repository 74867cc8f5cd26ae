#pragma once

#include "TarvikKit/Agent/AgentDefinition.hpp"
#include "TarvikMacApp/AgentBuilder/SkillImport.hpp"
#include "TarvikMacApp/Pipeline/OrbBuilderReader.hpp"
#include "TarvikUI/Skills/GitHubReader.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>

class TarvikMacModel;

// The sheet in which a person makes an agent of their own: they describe the
// specialist in a sentence (the ask step), a model writes the agent, and the
// review step shows the draft, lets them drop skills or import more from a
// public GitHub repository, and adds it to their agents.
struct TarvikOrbAgentBuilder {
    // The sheet's own state, kept by the sheet's view and gone when it closes.
    struct State {
        tarvik::views::Binding<std::string> brief;
        tarvik::views::Binding<std::optional<TarvikAgentDefinition>> draft;
        tarvik::views::Binding<std::set<std::string>> chosenSkills;
        // A writing request is running.
        tarvik::views::Binding<bool> thinking;
        // The message of the last failed writing request.
        tarvik::views::Binding<std::optional<std::string>> problem;
        tarvik::views::Binding<std::string> repoURL;
        // A skill import is running.
        tarvik::views::Binding<bool> importing;
        tarvik::views::Binding<std::optional<std::string>> importNote;

        // Slow work for a worker thread; what it returns runs on the main thread
        // afterwards.
        using Work = std::function<std::function<void()>(std::stop_token)>;
        // Starts `work`; it is stopped when the sheet goes, as nobody would see its
        // result.
        std::function<void(Work)> start;
    };

    TarvikMacModel* model = nullptr;
    std::function<void()> onClose;
    // GitHub's REST interface, which the skill import reads.
    std::string gitHubAPI = tarvik::github::Hosts{}.api;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
    tarvik::views::View ask(const State& state) const;
    tarvik::views::View review(const State& state, const TarvikAgentDefinition& definition) const;

    // Starts writing a draft from the brief; returns at once.
    void compose(const State& state) const;
    // Takes a written agent in as the draft, all its skills chosen.
    void compose(const State& state, std::string_view brief, const TarvikOrbBuilderReader::Written& written) const;
    // Starts reading skill names from the repository `link` names into the chosen
    // skills.
    void importSkills(const State& state, std::string_view link) const;
    // Saves the reviewed agent with the chosen skills among the person's agents,
    // hires it and closes the sheet.
    void add(const State& state, const TarvikAgentDefinition& definition) const;

    // The draft definition of a written agent.
    static TarvikAgentDefinition drafted(std::string_view brief, const TarvikOrbBuilderReader::Written& written);
    // `id`, or, when `isTaken` says it is taken, the first of `id`-2, `id`-3, …
    // that is free.
    static std::string freeID(const std::string& id, const std::function<bool(std::string_view)>& isTaken);

    // A titled section: the title upper-cased above the content.
    static tarvik::views::View labelled(const std::string& title, tarvik::views::View content);
    static tarvik::views::View field(const std::string& title, const std::string& value);
    // One mark of what the agent may touch.
    static tarvik::views::View permission(const std::string& title, bool on);
};
