/*
 * Builds the skill sheet as one column: a header with the name and the close button, a scrolling
 * middle with the instructions, and a footer with the caller's actions. body() puts the parts
 * together and decides whether there is a footer at all. The parts only read the struct; clicks go
 * straight to the caller's onClose, onAdd and onRemove, so nothing is stored here.
 */
#include "TarvikMacApp/Skills/OrbSkillDetail.hpp"

#include "TarvikMacApp/OrbMarkdown/OrbMarkdown.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"
#include "TarvikViews/Toolbar.hpp"

using namespace tarvik::views;

namespace {

View skillDetailHeader(const TarvikOrbSkillDetail& page)
{
    // The button shows only a symbol, so the label gives it a name for assistive tools. The cancel
    // shortcut lets the keyboard close the sheet too.
    View close = Button(page.onClose, SystemImage("xmark")
                                          .font(Font::system(11, Font::Weight::semibold))
                                          .foregroundColor(Dad::inkSecondary)
                                          .frame({.width = 26, .height = 26})
                                          .background(Circle().fill(Dad::fill)))
                     .buttonStyle(PlainButtonStyle{})
                     .keyboardShortcut(KeyboardShortcut::cancelAction())
                     .accessibilityLabel("Close");
    return HStack(
               {.alignment = VerticalAlignment::center, .spacing = 9},
               {SystemImage(page.skill.symbol).font(Font::system(15)).foregroundColor(Dad::inkSecondary),
                VStack({.alignment = HorizontalAlignment::leading, .spacing = 2},
                       {Text(page.skill.name).font(Font::system(16, Font::Weight::semibold)).foregroundColor(Dad::ink),
                        Text(page.skill.summary)
                            .font(Dad::Font::rowSub)
                            .foregroundColor(Dad::inkTertiary)
                            .fixedSize(false, true)}),
                Spacer(8), close})
        .padding(EdgeInsets{.top = 18, .leading = 20, .bottom = 14, .trailing = 20});
}

View skillDetailTold(const TarvikSkill& skill)
{
    std::vector<View> items{
        Text("What the agent is told").font(Dad::Font::section).tracking(0.8).foregroundColor(Dad::inkTertiary)};
    // A skill that is not runnable gets a notice in place of its instructions, so the section is
    // not left blank under its title.
    if (skill.isRunnable())
        items.push_back(View(TarvikOrbMarkdown{skill.instructions, Dad::ink})
                            .frame({.maxWidth = infinity, .alignment = Alignment::leading}));
    else
        items.push_back(Text("Nothing was written for this one, so the agent carrying it has not been told what it "
                             "means. It is a word on a chip until somebody describes it.")
                            .font(Dad::Font::rowSub)
                            .foregroundColor(Dad::inkTertiary)
                            .fixedSize(false, true));
    if (skill.source.isImported())
        items.push_back(Text(skill.source.importedURL())
                            .font(Dad::Font::caption)
                            .foregroundColor(Dad::inkTertiary)
                            .textSelection(TextSelectability::enabled)
                            .padding(EdgeInsets{.top = 4}));
    items.push_back(Text("Invoke it in a chat with /" + skill.command + ".")
                        .font(Dad::Font::caption)
                        .foregroundColor(Dad::inkTertiary));
    // Only this part scrolls. The header and footer are outside it, so long instructions do not
    // push the actions out of the sheet's fixed height.
    return ScrollView(VStack({.alignment = HorizontalAlignment::leading, .spacing = 10}, std::move(items)).padding(20));
}

View skillDetailFooter(const TarvikOrbSkillDetail& page)
{
    std::vector<View> items;
    // Both are needed: canRemove without a callback would give a button that does nothing, and a
    // callback alone does not mean that the action applies to this skill.
    if (page.canRemove && page.onRemove)
        items.push_back(
            Button(page.onRemove, Text(page.removeTitle).font(Dad::Font::rowSub).foregroundColor(Dad::inkTertiary))
                .buttonStyle(PlainButtonStyle{}));
    // Added even without a remove button, so the add button stays at the trailing edge.
    items.push_back(Spacer());
    // isOn changes the label, the colour and the disabled state together, so keep the three in
    // step.
    if (page.onAdd)
        items.push_back(Button(page.onAdd, Text(page.isOn ? "Already on this agent" : "Give it to this agent")
                                               .font(Font::system(13, Font::Weight::semibold))
                                               .foregroundColor(Dad::onAction)
                                               .padding(EdgeInsets{.leading = 16, .trailing = 16})
                                               .frame({.height = 32})
                                               .background(Capsule().fill(page.isOn ? Dad::inkTertiary : Dad::action)))
                            .buttonStyle(PlainButtonStyle{})
                            .disabled(page.isOn));
    return HStack({.alignment = VerticalAlignment::center, .spacing = 10}, std::move(items))
        .padding(EdgeInsets{.top = 14, .leading = 20, .bottom = 14, .trailing = 20});
}

} // namespace

View TarvikOrbSkillDetail::body() const
{
    std::vector<View> rows{skillDetailHeader(*this), Divider(), skillDetailTold(skill)};
    // Matches the conditions in skillDetailFooter(), so the divider and the bar appear only when a
    // button will be in them. With canRemove set but both callbacks empty the sheet has three
    // rows; with onAdd set it has five.
    if (onAdd || (canRemove && onRemove)) {
        rows.push_back(Divider());
        rows.push_back(skillDetailFooter(*this));
    }
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, std::move(rows))
        .frame({.width = 560, .height = 520})
        .background(Dad::canvas);
}
