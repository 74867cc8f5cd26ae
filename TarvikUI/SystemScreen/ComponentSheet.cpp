/*
 * Builds the detail sheet of one component: what it is and how that is known, the decisions behind
 * it, its neighbours, its tests and its files. `body` derives everything from the component, the
 * surrounding `brain` and the `state`, and keeps nothing between calls. The helpers at the top
 * give the sections their common look, and a section with nothing to list shows a sentence in
 * place of an empty space.
 */
#include "TarvikUI/SystemScreen/ComponentSheet.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/Sheet.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/SystemScreen/SystemPresentation.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

namespace {

// Puts a section label above the content. The frame takes the full width with leading alignment,
// so short sections line up with long ones.
View componentSheetBlock(const ViewContext& context, const std::string& title, std::vector<View> content)
{
    std::vector<View> items{
        Text(title).font(Typography::sectionLabel()).foregroundColor(tarvik::themed(context, Colors::textSecondary()))};
    // `content` was taken by value, so its views can be moved out without touching anything the
    // caller still holds.
    std::move(content.begin(), content.end(), std::back_inserter(items));
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8}, std::move(items))
        .frame({.maxWidth = infinity, .alignment = Alignment::leading});
}

View componentSheetLine(const ViewContext& context, const std::string& text, const Font& font,
                        const tarvik::NamedColor& color)
{
    return Text(text).font(font).foregroundColor(tarvik::themed(context, color)).fixedSize(false, true);
}

// Shows one line per component, identified by the component's id and not by its name, so two
// components with the same name stay distinct.
View componentSheetList(const ViewContext& context, const std::string& title,
                        const std::vector<TarvikComponent>& components)
{
    std::vector<View> lines;
    if (components.empty())
        lines.push_back(componentSheetLine(context, TarvikL10n::s("system.component.none"), Typography::rowSubtitle(),
                                           Colors::textTertiary()));
    for (const TarvikComponent& each : components)
        lines.push_back(
            componentSheetLine(context, each.name, Typography::rowSubtitle(), Colors::textPrimary()).id(each.id));
    return componentSheetBlock(context, title, std::move(lines));
}

} // namespace

// The link between a decision and a component can be recorded on either side, so both are checked.
// A decision recorded on both sides still appears once, because the loop runs over the decisions,
// and the result keeps their order in `brain`. Decisions that are not active are left out even
// when the component lists them.
std::vector<TarvikDecision> TarvikComponentSheet::decisions() const
{
    std::vector<TarvikDecision> shown;
    for (const TarvikDecision& decision : brain.decisions) {
        if (decision.status != TarvikDecisionStatus::active)
            continue;
        const bool namesIt = std::ranges::find(decision.components, component.id) != decision.components.end();
        const bool named = std::ranges::find(component.decisions, decision.id) != component.decisions.end();
        if (namesIt || named)
            shown.push_back(decision);
    }
    return shown;
}

// Stated and inferred knowledge each have a fixed sentence. Derived knowledge also tells how many
// inputs it came from and at which source reference, with a placeholder text when no reference was
// recorded.
std::string TarvikComponentSheet::provenanceLine() const
{
    const TarvikProvenance& provenance = component.provenance;
    switch (provenance.kind) {
    case TarvikProvenanceKind::stated: return TarvikL10n::s("system.provenance.line.stated");
    case TarvikProvenanceKind::inferred: return TarvikL10n::s("system.provenance.line.inferred");
    case TarvikProvenanceKind::derived: break;
    }
    const std::string reference = provenance.sourceRef ? *provenance.sourceRef : TarvikL10n::s("system.ref.unknown");
    std::string line = TarvikL10n::s("system.provenance.line.derived",
                                     {static_cast<long long>(provenance.inputs.size()), reference});
    // Only derived knowledge gets this far, so the state is not mentioned for the other kinds. The
    // text key is put together from the state's raw name, so a new or renamed state needs a
    // matching "system.state." entry.
    if (state != TarvikBrainState::verified)
        line += " \u00B7 " + TarvikL10n::s("system.state." + std::string(tarvik::rawName(state)), {reference});
    return line;
}

View TarvikComponentSheet::body(ViewContext& context) const
{
    const View what = componentSheetBlock(
        context, TarvikL10n::s("system.component.what"),
        {componentSheetLine(context, component.summary, Typography::body(), Colors::textPrimary()),
         componentSheetLine(context, provenanceLine(), Typography::caption(), Colors::textSecondary())});

    // Each entry shows the decision's id and title with the reason beneath, and carries the
    // decision's id as its view identity.
    std::vector<View> reasons;
    for (const TarvikDecision& decision : decisions())
        reasons.push_back(
            VStack({.alignment = HorizontalAlignment::leading, .spacing = 2},
                   {componentSheetLine(context, decision.id + "  " + decision.title, Typography::rowSubtitle(),
                                       Colors::textPrimary()),
                    componentSheetLine(context, decision.why, Typography::caption(), Colors::textSecondary())})
                .padding(EdgeInsets{.top = 4, .bottom = 4})
                .id(decision.id));
    if (reasons.empty())
        reasons.push_back(componentSheetLine(context, TarvikL10n::s("system.component.nodecisions"),
                                             Typography::rowSubtitle(), Colors::textSecondary()));
    const View why = componentSheetBlock(context, TarvikL10n::s("system.component.why"), std::move(reasons));

    // The two lists sit side by side and are aligned at the top, so a short list does not drift to
    // the middle of a longer one.
    const View relationships = HStack({.alignment = VerticalAlignment::top, .spacing = 24},
                                      {componentSheetList(context, TarvikL10n::s("system.component.depends"),
                                                          TarvikSystemPresentation::dependsOn(component.id, brain)),
                                       componentSheetList(context, TarvikL10n::s("system.component.usedby"),
                                                          TarvikSystemPresentation::usedBy(component.id, brain))});

    std::string joinedTests;
    for (const std::string& test : component.tests)
        joinedTests += (joinedTests.empty() ? "" : " \u00B7 ") + test;
    const View tests = componentSheetBlock(
        context, TarvikL10n::s("system.component.tests"),
        {component.tests.empty()
             ? componentSheetLine(context, TarvikL10n::s("system.component.notests"), Typography::rowSubtitle(),
                                  Colors::textSecondary())
             : componentSheetLine(context, joinedTests, Typography::rowSubtitle(), Colors::textPrimary())});

    std::vector<View> paths;
    for (const std::string& path : component.paths)
        paths.push_back(componentSheetLine(context, path, Typography::code(), Colors::textSecondary()).id(path));
    if (paths.empty())
        paths.push_back(componentSheetLine(context, TarvikL10n::s("system.component.none"), Typography::rowSubtitle(),
                                           Colors::textTertiary()));
    const View files = componentSheetBlock(context, TarvikL10n::s("system.component.files"), std::move(paths));

    const View content = VStack({.alignment = HorizontalAlignment::leading, .spacing = 24},
                                {what, why, relationships, tests, files})
                             .padding(EdgeInsets{.leading = 16, .bottom = 32, .trailing = 16});
    // The component's name is the sheet's title, and its close control calls the owner's
    // `onClose`; the sheet does not dismiss itself here.
    return View(TarvikSheet{component.name, TarvikSheetLeading::close, onClose, std::nullopt, EmptyView(), content});
}
