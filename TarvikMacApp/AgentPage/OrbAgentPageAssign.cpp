/*
 * Builds the box for giving the agent a task and hands the finished text to onAssign. The typed
 * text and the picked files live in the page's state, so the field, the file label and assignNow()
 * work on the same values. Submitting the field and pressing the arrow both end in assignNow().
 * The model menu is different: its choice goes into the library's settings and so is not kept per
 * agent or per task.
 */
#include "TarvikMacApp/AgentPage/OrbAgentPage.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikMacApp/OrbTheme/OrbAttachments.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/ModelCatalogue/Model.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/FilePanels.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <filesystem>

using namespace tarvik::views;

View TarvikOrbAgentPage::assign(const State& state) const
{
    // The closures run after this method has returned, so they hold a copy of the page, with its
    // id and onAssign, instead of `this`.
    const TarvikOrbAgentPage page = *this;
    TarvikMacModel* central = model;
    const auto& files = state.attached.get();
    std::vector<View> bottom{Button([state] { attach(state); }, SystemImage("plus")
                                                                    .font(Font::system(11, Font::Weight::medium))
                                                                    .foregroundColor(Dad::inkSecondary)
                                                                    .frame({.width = 26, .height = 26})
                                                                    .background(Circle().fill(Dad::fill))
                                                                    .contentShape(Circle()))
                                 .buttonStyle(PlainButtonStyle{})
                                 .help("Attach a file")
                                 .accessibilityLabel("Attach a file")};
    // One file shows its bare name, "/tmp/notes.txt" as "notes.txt"; three show "3 files"; with
    // none the label is left out.
    if (!files.empty())
        bottom.push_back(Text(files.size() == 1 ? std::filesystem::path(files.front()).filename().string()
                                                : std::to_string(files.size()) + " files")
                             .font(Dad::Font::caption)
                             .foregroundColor(Dad::inkSecondary)
                             .lineLimit(1)
                             .padding(Edge::horizontal, 8)
                             .frame({.height = 24})
                             .background(Capsule().fill(Dad::fill)));
    bottom.push_back(Spacer(8));
    std::vector<View> models;
    // The name is copied into each action, because `choice` lasts only for its turn of the loop.
    for (const auto& choice : TarvikModel::sample())
        models.push_back(Button(choice.name, [central, name = choice.name] {
            central->library.mutate([&](TarvikMacLibrary& library) { library.settings.modelName = name; });
        }));
    bottom.push_back(
        Menu(Text(model->library.get().settings.modelName).font(Dad::Font::rowSub).foregroundColor(Dad::ink),
             std::move(models))
            .fixedSize());
    // The fill follows the draft but does not disable the button. The refusal of an empty task
    // sits in assignNow(), which covers the submit path too.
    bottom.push_back(Button([page, state] { page.assignNow(state); },
                            SystemImage("arrow.up")
                                .font(Font::system(11, Font::Weight::semibold))
                                .foregroundColor(Dad::onAction)
                                .frame({.width = 27, .height = 27})
                                .background(Circle().fill(state.draft.get().empty() ? Dad::fillHover : Dad::action)))
                         .buttonStyle(PlainButtonStyle{})
                         .accessibilityLabel("Assign"));
    // The field grows from one line to four. The border drawn over the box ignores the pointer, so
    // clicks reach the field and buttons beneath it.
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 0},
                  {TextField("Assign any task…", state.draft, Axis::vertical)
                       .lineLimit(1, 4)
                       .font(Dad::Font::body)
                       .onSubmit([page, state] { page.assignNow(state); })
                       .frame({.minHeight = 34, .alignment = Alignment::topLeading})
                       .padding(EdgeInsets{.top = 14, .leading = 15, .bottom = 8, .trailing = 15}),
                   HStack({.alignment = VerticalAlignment::center, .spacing = 6}, std::move(bottom))
                       .padding(EdgeInsets{.top = 0, .leading = 11, .bottom = 11, .trailing = 11})})
        .background(RoundedRectangle(18).fill(Dad::canvas).shadow(Color::black.opacity(0.07), 14, 0, 3))
        .overlay(RoundedRectangle(18).stroke(Dad::hairline, 1).allowsHitTesting(false))
        .padding(EdgeInsets{.top = 4, .leading = 22, .bottom = 20, .trailing = 22});
}

void TarvikOrbAgentPage::assignNow(const State& state) const
{
    // A draft of nothing but spaces or line breaks counts as empty. The method then returns with
    // draft and files untouched, so files alone are not sent and stay attached until a task is
    // typed.
    const std::string task = tarvik::text::trimmingWhitespaceAndNewlines(state.draft.get());
    if (task.empty())
        return;
    // The files go with the task, listed under it as the chat composer lists its attachments.
    onAssign(TarvikOrbAttachments::append(task, state.attached.get()));
    // Cleared only after the handover, which still reads both. A second press then finds an empty
    // draft and sends nothing twice.
    state.draft.set("");
    state.attached.set({});
}

// Needs only the state's bindings, so the button's closure carries no copy of the page. Folders
// cannot be picked.
void TarvikOrbAgentPage::attach(const State& state)
{
    const auto chosen = FilePanels::shared().runOpenPanel(
        {.canChooseFiles = true, .canChooseDirectories = false, .allowsMultipleSelection = true});
    // A dismissed panel leaves the earlier files in place. A new choice replaces them: picking
    // a.txt and later b.txt leaves only b.txt.
    if (chosen)
        state.attached.set(*chosen);
}
