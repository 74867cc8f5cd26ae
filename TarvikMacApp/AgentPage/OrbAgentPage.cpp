#include "TarvikMacApp/AgentPage/OrbAgentPage.hpp"

#include "TarvikMacApp/AgentArt/AgentFace.hpp"
#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikMacApp/OrbTheme/OrbFlow.hpp"
#include "TarvikMacApp/OrbWindow/OrbWindow.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>

using namespace tarvik::views;

View TarvikOrbAgentPage::body(ViewContext& context) const
{
    const State state{
        .hovered = context.state<std::optional<std::string>>("hovered", std::nullopt),
        .stars = context.state<std::int64_t>("stars", 0),
        .reviewDraft = context.state<std::string>("reviewDraft", ""),
        .reviewProblem = context.state<std::optional<std::string>>("reviewProblem", std::nullopt),
        .draft = context.state<std::string>("draft", ""),
        .attached = context.state<std::vector<std::string>>("attached", {}),
        .copied = context.state<bool>("copied", false),
        .published = context.state<bool>("published", false),
        .shareProblem = context.state<std::optional<std::string>>("shareProblem", std::nullopt),
    };
    return VStack({.alignment = HorizontalAlignment::center, .spacing = 0}, {ScrollView(content(state)), assign(state)})
        .frame({.width = 660, .height = 700})
        .background(View(Dad::canvas).ignoresSafeArea())
        .overlay(closeButton().padding(EdgeInsets{.top = 16, .trailing = 16}), Alignment::topTrailing);
}

View TarvikOrbAgentPage::content(const State& state) const
{
    const auto notes = TarvikOrbCopy::skillNotes(id);
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 0},
                  {header(), skills(notes).padding(Edge::top, 22), work(state).padding(Edge::top, 22),
                   capability().padding(Edge::top, 22), store(state).padding(Edge::top, 22)})
        .padding(EdgeInsets{.top = 26, .leading = 30, .bottom = 24, .trailing = 30})
        .frame({.maxWidth = infinity, .alignment = Alignment::leading});
}

View TarvikOrbAgentPage::closeButton() const
{
    return Button(onClose, SystemImage("xmark")
                               .font(Font::system(11, Font::Weight::medium))
                               .foregroundColor(Dad::inkSecondary)
                               .frame({.width = 26, .height = 26})
                               .background(Circle().fill(Dad::fill)))
        .buttonStyle(PlainButtonStyle{})
        .accessibilityLabel("Close");
}

View TarvikOrbAgentPage::sectionLabel(const std::string& text)
{
    return Text(text).font(Dad::Font::section).tracking(0.8).foregroundColor(Dad::inkTertiary);
}

View TarvikOrbAgentPage::header() const
{
    const std::string name = TarvikOrbCopy::name(id);
    std::vector<View> titleRow{Text(name).font(Font::system(24, Font::Weight::semibold)).foregroundColor(Dad::ink)};
    if (TarvikOrbCopy::builtIn(id))
        titleRow.push_back(
            HStack({.alignment = VerticalAlignment::center, .spacing = 4},
                   {SystemImage("checkmark.seal.fill").font(Font::system(11)).foregroundColor(Dad::hired),
                    Text("Created by ViruviRedaro")
                        .font(Font::system(10.5, Font::Weight::medium))
                        .foregroundColor(Dad::inkSecondary)})
                .padding(EdgeInsets{.top = 3, .leading = 7, .bottom = 3, .trailing = 7})
                .background(Capsule().fill(Dad::fill)));
    titleRow.push_back(Spacer(10));
    titleRow.push_back(hireButtons());
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 10},
                  {View(TarvikAgentFace{.id = id, .size = 96, .teams = {}}),
                   HStack({.alignment = VerticalAlignment::center, .spacing = 8}, std::move(titleRow)),
                   Text("@" + TarvikOrbWindow::mentionWord(id)).font(Dad::Font::mono).foregroundColor(Dad::inkTertiary),
                   Text(TarvikOrbCopy::detail(id))
                       .font(Font::system(13.5))
                       .foregroundColor(Dad::inkSecondary)
                       .lineSpacing(3)
                       .fixedSize(false, true)
                       .padding(Edge::top, 2)});
}

View TarvikOrbAgentPage::hireButtons() const
{
    if (id == "orb")
        return EmptyView();
    const auto pill = [](const std::string& title, double inset, std::function<void()> action) {
        return Button(std::move(action), Text(title)
                                             .font(Font::system(12, Font::Weight::semibold))
                                             .foregroundColor(Dad::onAction)
                                             .padding(Edge::horizontal, inset)
                                             .frame({.height = 30})
                                             .background(Capsule().fill(Dad::action)))
            .buttonStyle(PlainButtonStyle{});
    };
    TarvikMacModel* central = model;
    const std::string agent = id;
    const auto& hired = model->library.get().settings.hiredAgents;
    if (std::ranges::find(hired, id) == hired.end())
        return pill("Hire", 18, [central, agent] { central->hire(agent); });
    return HStack({.alignment = VerticalAlignment::center, .spacing = 6},
                  {HStack({.alignment = VerticalAlignment::center, .spacing = 5},
                          {Circle().fill(Dad::hired).frame({.width = 5, .height = 5}),
                           Text("Hired").font(Font::system(12, Font::Weight::semibold)).foregroundColor(Dad::hired)})
                       .padding(Edge::horizontal, 12)
                       .frame({.height = 30})
                       .background(Capsule().fill(Dad::fill)),
                   pill("Let go", 14, [central, agent] {
                       central->fire(agent);
                   }).help("Take off the team. The conversations stay.")});
}

View TarvikOrbAgentPage::skills(const std::map<std::string, std::string>& notes) const
{
    const auto names = TarvikOrbCopy::skills(id);
    std::vector<View> rows{HStack({.alignment = VerticalAlignment::center}, {sectionLabel("Skills"), Spacer()})};
    if (notes.empty()) {
        rows.push_back(TarvikOrbFlow(6)({ForEach(
            names, [](const std::string& name) { return name; }, chip)}));
    } else {
        rows.push_back(VStack({.alignment = HorizontalAlignment::leading, .spacing = 8},
                              {ForEach(
                                  names, [](const std::string& name) { return name; },
                                  [notes](const std::string& name) {
                                      std::vector<View> entry{chip(name)};
                                      if (const auto note = notes.find(name); note != notes.end())
                                          entry.push_back(Text(note->second)
                                                              .font(Dad::Font::rowSub)
                                                              .foregroundColor(Dad::inkTertiary)
                                                              .fixedSize(false, true)
                                                              .padding(Edge::leading, 2));
                                      return VStack({.alignment = HorizontalAlignment::leading, .spacing = 3},
                                                    std::move(entry));
                                  })}));
    }
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8}, std::move(rows));
}

View TarvikOrbAgentPage::chip(const std::string& name)
{
    return HStack({.alignment = VerticalAlignment::center, .spacing = 4},
                  {Text(name), SystemImage("info.circle").font(Font::system(8.5)).foregroundColor(Dad::inkTertiary)})
        .font(Font::system(11))
        .foregroundColor(Dad::inkSecondary)
        .padding(EdgeInsets{.top = 5, .leading = 9, .bottom = 5, .trailing = 9})
        .background(Capsule().fill(Dad::fill));
}
