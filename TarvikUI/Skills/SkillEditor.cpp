/*
 * Builds the sheet for editing one skill and turns the typed texts into the skill that is handed
 * on. The body binds the texts to view state seeded from `original`, which itself stays untouched;
 * canSave() decides whether Save can be pressed, and pressing it passes the current texts through
 * saved() to `onSave`. Delete takes two steps, a button that raises a flag and a dialog that calls
 * `onDelete`. Storing or removing the skill is left to those callbacks.
 */
#include "TarvikUI/Skills/SkillEditor.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/ChipButtonStyle.hpp"
#include "TarvikUI/DesignSystem/Sheet.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/Skills/SkillImporter.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

namespace {

View editorField(const ViewContext& context, const std::string& label, View content)
{
    return VStack(
        {.alignment = HorizontalAlignment::leading, .spacing = 8},
        {Text(label).font(Typography::sectionLabel()).foregroundColor(tarvik::themed(context, Colors::textSecondary())),
         content.padding(12)
             .frame({.maxWidth = infinity, .alignment = Alignment::leading})
             .background(RoundedRectangle(14).fill(tarvik::themed(context, Colors::fillOnSheet())))});
}

// A full-width 52-point button label of the sheets.
View editorButtonLabel(std::string title, Color ink, std::optional<Color> capsule, double opacity)
{
    View label = Text(std::move(title))
                     .font(Typography::rowTitle())
                     .foregroundColor(ink)
                     .frame({.maxWidth = infinity, .minHeight = 52, .maxHeight = 52});
    // The capsule goes behind the framed label, so it spans the full width; with no colour, as for
    // Delete, just the text shows. The opacity is applied last and so dims title and capsule
    // together.
    if (capsule)
        label = label.background(Capsule().fill(*capsule));
    return label.opacity(opacity);
}

} // namespace

// Shares the importer's rule, so typed and imported names give commands of the same form: "My
// Skill!" becomes "my-skill", and a name without a letter or digit becomes "skill".
std::string TarvikSkillEditor::command(std::string_view name)
{
    return TarvikSkillImporter::slug(name);
}

// An imported skill skips the name test because saved() ignores the typed name for it.
// Instructions made of blanks and line breaks count as empty, which matches the trimming in
// saved(); the summary may be empty.
bool TarvikSkillEditor::canSave(const TarvikSkill& original, std::string_view name, std::string_view instructions)
{
    if (!original.source.isImported() && tarvik::text::trimmingSpacesAndTabs(name).empty())
        return false;
    return !tarvik::text::trimmingWhitespaceAndNewlines(instructions).empty();
}

TarvikSkill TarvikSkillEditor::saved(const TarvikSkill& original, std::string_view name, std::string_view summary,
                                     std::string_view instructions)
{
    // Starting from a copy carries over the id, the source and whatever else the sheet does not
    // edit; for an imported skill that includes name and command.
    TarvikSkill skill = original;
    if (!original.source.isImported()) {
        skill.name = std::string(tarvik::text::trimmingSpacesAndTabs(name));
        skill.command = command(name);
    }
    skill.summary = tarvik::text::trimmingWhitespaceAndNewlines(summary);
    skill.instructions = tarvik::text::trimmingWhitespaceAndNewlines(instructions);
    return skill;
}

View TarvikSkillEditor::body(ViewContext& context) const
{
    const Binding<std::string> name = context.state<std::string>("name", original.name);
    const Binding<std::string> summary = context.state<std::string>("summary", original.summary);
    const Binding<std::string> instructions = context.state<std::string>("instructions", original.instructions);
    const Binding<bool> confirmDelete = context.state<bool>("confirmDelete", false);
    const Binding<bool> nameFocused = context.state<bool>("nameFocused", false);
    // Holds the context by reference, so it is for use while the body is being built and not
    // inside a button action, which runs later.
    const auto color = [&context](const tarvik::NamedColor& named) { return tarvik::themed(context, named); };
    const bool imported = original.source.isImported();

    std::vector<View> form;
    form.push_back(editorField(context, TarvikL10n::s("skills.editor.name"),
                               imported ? Text(original.name)
                                              .font(Typography::rowTitle())
                                              .foregroundColor(color(Colors::textPrimary()))
                                              .frame({.maxWidth = infinity, .alignment = Alignment::leading})
                                        : TextField(TarvikL10n::s("skills.editor.name.placeholder"), name)
                                              .font(Typography::rowTitle())
                                              .focused(nameFocused)));
    if (imported)
        form.push_back(Text(TarvikL10n::s("skills.editor.name.fromfile"))
                           .font(Typography::caption())
                           .foregroundColor(color(Colors::textSecondary())));
    // The preview can use the untrimmed name: slug() leaves no "-" at either end, so "  My Skill "
    // shows the same "/my-skill" that saved() stores.
    if (!name.get().empty())
        form.push_back(Text(TarvikL10n::s("skills.editor.command", {"/" + command(name.get())}))
                           .font(Typography::code())
                           .foregroundColor(color(Colors::textSecondary())));
    form.push_back(editorField(context, TarvikL10n::s("skills.editor.summary"),
                               TextField(TarvikL10n::s("skills.editor.summary.placeholder"), summary, Axis::vertical)
                                   .font(Typography::body())
                                   .lineLimit(1, 3)));
    form.push_back(editorField(context, TarvikL10n::s("skills.editor.instructions"),
                               TextField(TarvikL10n::s("skills.editor.instructions"), instructions, Axis::vertical)
                                   .font(Typography::code())
                                   .frame({.minHeight = 220, .alignment = Alignment::topLeading})));
    form.push_back(Text(TarvikL10n::s("skills.editor.hint"))
                       .font(Typography::caption())
                       .foregroundColor(color(Colors::textSecondary()))
                       .fixedSize(false, true));
    // saved() does not check its input, so this flag is what keeps a skill without instructions
    // from reaching `onSave`. It drives both the dimming and the disabled state.
    const bool saveable = canSave(original, name.get(), instructions.get());
    // The action captures the bindings, not their texts, so it reads what the fields hold when
    // pressed. `onSave` and `original` are captured as copies, so the action does not need this
    // editor object to exist by then.
    form.push_back(Button([onSave = onSave, original = original, name, summary,
                           instructions] { onSave(saved(original, name.get(), summary.get(), instructions.get())); },
                          editorButtonLabel(TarvikL10n::s("skills.editor.save"), color(Colors::textInverse()),
                                            color(Colors::inverse()), saveable ? 1.0 : 0.4))
                       .buttonStyle(TarvikChipButtonStyle{TarvikFeedback::commit})
                       .disabled(!saveable));
    // Pressing this deletes nothing; it sets the flag the confirmation dialog below is bound to.
    if (!original.source.isBuiltIn())
        form.push_back(Button([confirmDelete] { confirmDelete.set(true); },
                              editorButtonLabel(TarvikL10n::s("skills.editor.delete"), color(Colors::textPrimary()),
                                                std::nullopt, 1.0))
                           .buttonStyle(TarvikChipButtonStyle{TarvikFeedback::press}));

    View content = VStack({.alignment = HorizontalAlignment::leading, .spacing = 16}, std::move(form))
                       .padding(EdgeInsets{.top = 8, .leading = 20, .bottom = 32, .trailing = 20});
    // Taken from `original`, not from the typed text: a skill that arrives without a name opens
    // with the name field focused, one that already has a name does not.
    const bool blankName = original.name.empty();
    return View(TarvikSheet{TarvikL10n::s("skills.editor.title"), TarvikSheetLeading::close, onDismiss, std::nullopt,
                            EmptyView(), content})
        .confirmationDialog(TarvikL10n::s("skills.editor.delete.confirm"), confirmDelete,
                            {{TarvikL10n::s("skills.editor.delete"), ButtonRole::destructive,
                              [onDelete = onDelete, original = original] { onDelete(original); }},
                             {TarvikL10n::s("common.cancel"), ButtonRole::cancel, [] {}}},
                            {}, Visibility::visible)
        .onAppear([nameFocused, blankName] {
            if (blankName)
                nameFocused.set(true);
        });
}
