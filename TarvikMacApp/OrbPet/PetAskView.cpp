/*
 * Builds the ask panel: a question field over one row of controls, on a rounded card that can be
 * dragged by its background. What is typed, the chosen files, the open list and the focus live in
 * state taken from the view context. The button closures hold copies of those state handles, so a
 * press works on the value of that moment, not on the one the view was built with. Agent, model
 * and question leave through the caller's callbacks, and the helpers before the body build single
 * controls and keep nothing themselves.
 */
#include "TarvikMacApp/OrbPet/PetAskView.hpp"

#include "TarvikMacApp/AgentArt/AgentFace.hpp"
#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikMacApp/OrbTheme/OrbAttachments.hpp"
#include "TarvikMacApp/OrbTheme/OrbModelList.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/DragAndDrop.hpp"
#include "TarvikViews/FilePanels.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <filesystem>
#include <utility>

using namespace tarvik::views;

namespace {

// A round control of the row: a symbol in a 26-point circle.
View petAskRoundButton(const std::string& symbol, Font font, Color ink, Color fill, std::function<void()> action)
{
    // The content shape makes the whole circle take the click, not just the strokes of the symbol.
    return Button(std::move(action), SystemImage(symbol)
                                         .font(font)
                                         .foregroundColor(ink)
                                         .frame({.width = 26, .height = 26})
                                         .background(Circle().fill(fill))
                                         .contentShape(Circle()))
        .buttonStyle(PlainButtonStyle{});
}

View petAskFace(const std::string& agent, double size)
{
    // Clipping after the frame keeps artwork larger than `size` from spilling over its neighbours;
    // the list uses 22 points, the picker button 18.
    return View(TarvikAgentFace{.id = agent, .size = size, .teams = {}})
        .frame({.width = size, .height = size})
        .clipped();
}

// The agents offered, Ambrel first; a pick is handed on and closes the list.
View petAskAgentList(const std::vector<std::string>& team, const std::function<void(const std::string&)>& onPick,
                     const Binding<bool>& picking)
{
    // Rows keep the order of the vector passed in, so whoever fills it decides who stands first.
    std::vector<View> rows;
    for (const std::string& id : team) {
        rows.push_back(
            Button(
                [onPick, picking, id] {
                    // The closure owns copies of the id and the callback, because the loop
                    // variable refers into a vector that may be gone by the time of a click.
                    onPick(id);
                    picking.set(false);
                },
                HStack({.alignment = VerticalAlignment::center, .spacing = 8},
                       {petAskFace(id, 22),
                        Text(TarvikOrbCopy::name(id)).font(Dad::Font::row).foregroundColor(Dad::ink), Spacer(12)})
                    .padding(Edge::horizontal, 9)
                    .frame({.height = 32})
                    .contentShape(Rectangle()))
                .buttonStyle(PlainButtonStyle{})
                .id(id));
    }
    // The padding lies inside the frame, so of the 220 points the rows get 220 - 2 * 7 = 206.
    return VStack({.alignment = HorizontalAlignment::center, .spacing = 1}, std::move(rows))
        .padding(7)
        .frame({.width = 220})
        .background(Rectangle().fill(Dad::canvas));
}

// The agent asked, which opens the list of the team to ask another.
View petAskAgentPicker(const std::string& agent, const std::string& agentName, std::vector<std::string> offered,
                       std::function<void(const std::string&)> pick, Binding<bool> picking)
{
    // The button and the popover share one flag: a press flips it, the list shows while it is
    // true, and a pick closes the list by setting it to false.
    return Button([picking] { picking.set(!picking.get()); },
                  HStack({.alignment = VerticalAlignment::center, .spacing = 5},
                         {petAskFace(agent, 18),
                          Text(agentName).font(Dad::Font::rowSub).foregroundColor(Dad::ink).lineLimit(1),
                          SystemImage("chevron.down")
                              .font(Font::system(8, Font::Weight::semibold))
                              .foregroundColor(Dad::inkTertiary)})
                      .padding(Edge::horizontal, 8)
                      .frame({.height = 26})
                      .background(Capsule().fill(Dad::fill))
                      .contentShape(Capsule()))
        .buttonStyle(PlainButtonStyle{})
        .popover(picking, [offered, pick, picking] { return petAskAgentList(offered, pick, picking); });
}

// The model that answers, which opens the list of models to choose another.
View petAskModelPicker(std::string model, std::function<void(const std::string&)> pickModel, Binding<bool> pickingModel)
{
    // The label is the name the caller passed in, so a pick shows here only once the caller builds
    // the view again with the new name.
    return Button([pickingModel] { pickingModel.set(!pickingModel.get()); }, Text(model)
                                                                                 .font(Dad::Font::rowSub)
                                                                                 .foregroundColor(Dad::inkSecondary)
                                                                                 .padding(Edge::horizontal, 9)
                                                                                 .frame({.height = 24})
                                                                                 .background(Capsule().fill(Dad::fill))
                                                                                 .contentShape(Capsule()))
        .buttonStyle(PlainButtonStyle{})
        .popover(pickingModel, [model, pickModel, pickingModel] {
            return View(
                TarvikOrbModelList{.chosen = model, .onPick = [pickModel, pickingModel](const std::string& name) {
                                       // The choice goes to the caller first; then the flag is
                                       // cleared, which closes the list.
                                       pickModel(name);
                                       pickingModel.set(false);
                                   }});
        });
}

} // namespace

// Takes the state handles first, then builds the field, the row and the card from them. The row is
// collected in a vector because the label for chosen files is there only some of the time.
View TarvikPetAskView::body(ViewContext& context) const
{
    // State is found by its string key, which is how typed text outlives a rebuild of the panel; a
    // renamed key would start again from its default.
    const auto draft = context.state<std::string>("draft", "");
    const auto picking = context.state<bool>("picking", false);
    // The chosen files' paths: their names are shown, and the paths go with the question.
    const auto attached = context.state<std::vector<std::string>>("attached", {});
    const auto pickingModel = context.state<bool>("pickingModel", false);
    const auto focused = context.state<bool>("focused", false);

    // Runs for both a submit in the field and the arrow button. "  hi " goes out as "hi", and a
    // draft of nothing but blanks or line breaks is not sent, even with files chosen.
    const auto send = [draft, attached, onSend = onSend] {
        const std::string text = tarvik::text::trimmingWhitespaceAndNewlines(draft.get());
        if (!text.empty())
            onSend(TarvikOrbAttachments::append(text, attached.get()));
    };
    const auto attach = [attached] {
        // Without a result the earlier choice stays. A new choice replaces the earlier files
        // rather than adding to them.
        const auto chosenFiles = FilePanels::shared().runOpenPanel(
            {.canChooseFiles = true, .canChooseDirectories = false, .allowsMultipleSelection = true});
        if (chosenFiles)
            attached.set(*chosenFiles);
    };

    const std::string agentName = TarvikOrbCopy::name(agent);
    // The field grows with its text from one line to three, and the unlimited width makes it fill
    // the card.
    const View question = TextField("Ask " + agentName + "…", draft, Axis::vertical)
                              .lineLimit(1, 3)
                              .font(Font::system(14))
                              .focused(focused)
                              .onSubmit(send)
                              .frame({.maxWidth = infinity, .alignment = Alignment::leading})
                              .padding(EdgeInsets{.top = 15, .leading = 15, .bottom = 11, .trailing = 15});

    std::vector<View> controls;
    controls.push_back(
        petAskRoundButton("paperclip", Font::system(11, Font::Weight::medium), Dad::inkSecondary, Dad::fill, attach)
            .help("Attach a file")
            .accessibilityLabel("Attach a file"));

    // A pick changes nothing in this view: `agent` is a plain field, so the face, the name and the
    // prompt follow when the caller passes in another one.
    controls.push_back(petAskAgentPicker(agent, agentName, team, onPick, picking));

    if (const auto& files = attached.get(); !files.empty()) {
        // One file "/a/notes.txt" is shown as "notes.txt", three files as "3 files".
        const std::string label = files.size() == 1 ? std::filesystem::path(files.front()).filename().string()
                                                    : std::to_string(files.size()) + " files";
        controls.push_back(Text(label)
                               .font(Dad::Font::caption)
                               .foregroundColor(Dad::inkSecondary)
                               .lineLimit(1)
                               .padding(Edge::horizontal, 8)
                               .frame({.height = 24})
                               .background(Capsule().fill(Dad::fill)));
    }
    // Takes up the free width, which pushes model, close and send to the trailing edge and keeps
    // at least 8 points before them.
    controls.push_back(Spacer(8));

    controls.push_back(petAskModelPicker(chosen, onModel, pickingModel));
    controls.push_back(
        petAskRoundButton("xmark", Font::system(10, Font::Weight::medium), Dad::inkSecondary, Dad::fill, onClose)
            .accessibilityLabel("Close"));
    // Fill colour and disabled state come from this one reading of the draft, so they cannot
    // disagree within a build.
    const bool empty = draft.get().empty();
    controls.push_back(petAskRoundButton("arrow.up", Font::system(11, Font::Weight::semibold), Dad::onAction,
                                         empty ? Dad::fillHover : Dad::action, send)
                           .accessibilityLabel("Send")
                           .disabled(empty));

    // The drag begins only after 3 points of movement, so a slightly shaky click on the background
    // does not move the window.
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 0},
                  {question, HStack({.alignment = VerticalAlignment::center, .spacing = 6}, std::move(controls))
                                 .padding(EdgeInsets{.leading = 11, .bottom = 11, .trailing = 11})})
        .frame({.width = width})
        .background(RoundedRectangle(18).fill(Dad::canvas))
        .contentShape(RoundedRectangle(18))
        .gesture(DragGesture(3).onChanged([dragged = onDragBackground](const DragGestureValue&) {
            // Runs at every step of a drag, not once at its start, so the callback must bear
            // repeated calls. It is null by default, and calling an empty `std::function` throws.
            if (dragged)
                dragged();
        }))
        .onAppear([focused] { focused.set(true); })
        .onChange(picking.get() || pickingModel.get(), [listShown = onListShown](const bool&, const bool& open) {
            // The watched value is true while either list is open, so the callback hears only the
            // change between none and some. If one list replaces the other within a single update,
            // the value stays true and nothing is reported.
            if (listShown)
                listShown(open);
        });
}
