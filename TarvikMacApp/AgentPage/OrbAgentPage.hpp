#pragma once

#include "TarvikKit/Agent/CapabilityGrant.hpp"
#include "TarvikKit/AgentStore/Listing.hpp"
#include "TarvikUI/Skills/Skill.hpp"
#include "TarvikViews/Binding.hpp"
#include "TarvikViews/View.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class TarvikMacModel;

// The sheet in which the person meets one agent: its face, name, handle and description, hiring
// and letting go, its skills, example tasks, what it may touch, its place in the local agent
// store with reviews, and a box for giving it a task. Lasting changes go through the central
// model and its store; everything the page keeps itself lives as long as the sheet.
struct TarvikOrbAgentPage {
    // The page's own state, kept by its view.
    struct State {
        // The starter text whose card is under the pointer.
        tarvik::views::Binding<std::optional<std::string>> hovered;
        // The review box: the stars chosen (0: none) and the text typed, and why the last post failed.
        tarvik::views::Binding<std::int64_t> stars;
        tarvik::views::Binding<std::string> reviewDraft;
        tarvik::views::Binding<std::optional<std::string>> reviewProblem;
        // The assign box: the task typed and the files picked for it (full paths).
        tarvik::views::Binding<std::string> draft;
        tarvik::views::Binding<std::vector<std::string>> attached;
        // The store section.
        tarvik::views::Binding<bool> copied;
        tarvik::views::Binding<bool> published;
        tarvik::views::Binding<std::optional<std::string>> shareProblem;
        // The skill library sheet is up; the skill whose page is up.
        tarvik::views::Binding<bool> showsSkillLibrary;
        tarvik::views::Binding<std::optional<TarvikSkill>> reading;

        // The page's view state, kept by the view that shows the page.
        static State of(tarvik::views::ViewContext& context);
    };

    // One line of what the agent may touch.
    struct Permission {
        std::string label;
        bool allowed = false;
        friend bool operator==(const Permission&, const Permission&) = default;
    };

    TarvikMacModel* model = nullptr;
    std::string id;
    std::function<void()> onClose = [] {};
    // Called with a task for the agent: a starter's text, or the typed task with its attachments.
    std::function<void(const std::string&)> onAssign = [](const std::string&) {};

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
    tarvik::views::View content(const State& state) const;
    tarvik::views::View header() const;
    tarvik::views::View closeButton() const;
    tarvik::views::View hireButtons() const;
    static tarvik::views::View sectionLabel(const std::string& text);

    // Skills: the agent's own and those added to it, one record per name, an added skill winning
    // over an own skill of the same name.
    tarvik::views::View skills(const State& state, const std::map<std::string, std::string>& notes) const;
    tarvik::views::View chip(const State& state, const std::string& name) const;
    std::vector<TarvikSkill> allSkills() const;
    bool wasTaught(const std::string& name) const;
    TarvikSkill described(const std::string& name) const;
    // The skill library and skill page sheets, hung on the page.
    tarvik::views::View skillSheets(tarvik::views::View content, const State& state) const;

    // Its work and what it can touch.
    tarvik::views::View work(const State& state) const;
    tarvik::views::View sample(const State& state, const std::string& text, std::size_t position) const;
    tarvik::views::View capability() const;
    // The five things shown for the agent, in their fixed order.
    std::vector<Permission> permissions() const;
    static std::vector<Permission> permissions(const TarvikCapabilityGrant& grant);

    // The store section and its review box.
    tarvik::views::View store(const State& state) const;
    tarvik::views::View reviewBox(const State& state, const TarvikListing& listing) const;
    static tarvik::views::View smallButton(const std::string& title, std::function<void()> action);
    void publish(const State& state) const;
    void copyLink(const State& state) const;
    void post(const State& state) const;

    // The assign box.
    tarvik::views::View assign(const State& state) const;
    void assignNow(const State& state) const;
    static void attach(const State& state);
};
