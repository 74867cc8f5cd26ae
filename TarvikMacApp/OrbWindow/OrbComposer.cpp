/*
 * Builds the message box of the window and decides when, to whom and with what text a message goes
 * out. The draft, the mentioned agents and the attached files are bindings shared by the views and
 * the helpers: the field, the pills and the chips write them, and message() joins them into one
 * text with an addressee. send() empties them and hands the result to the model. The model's live
 * reply switches the round button between sending and stopping, and small helpers turn the model's
 * folder and computer state into labels and glyphs.
 */
#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikMacApp/OrbTheme/OrbAttachments.hpp"
#include "TarvikMacApp/OrbTheme/OrbFlow.hpp"
#include "TarvikMacApp/OrbTheme/OrbModelList.hpp"
#include "TarvikMacApp/OrbWindow/OrbAgentPicker.hpp"
#include "TarvikMacApp/OrbWindow/OrbComputerPanel.hpp"
#include "TarvikMacApp/OrbWindow/OrbWindow.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/ModelCatalogue/Model.hpp"
#include "TarvikUI/DesignSystem/TypingBox.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/FilePanels.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>
#include <filesystem>

using namespace tarvik::views;

// Decides whether the send button is enabled. send() repeats the checks for blank and oversized
// text but not the one for a running reply, so its callers have to make that one, as the text
// field's submit handler does.
bool TarvikOrbWindow::canSend() const
{
    // Line breaks count as blank here too, so a draft the send would drop never offers sending.
    return !tarvik::text::trimmingWhitespaceAndNewlines(draft.get()).empty() && !replying() && !tooLong();
}

// Serves as both test and message: a value means the draft is refused, and its text is what
// composer() shows. The size is counted in bytes of the draft as typed, not in characters, and a
// draft of exactly maxMessageBytes still passes.
std::optional<std::string> TarvikOrbWindow::tooLong() const
{
    const std::size_t size = draft.get().size();
    if (size <= maxMessageBytes)
        return std::nullopt;
    // Rounds up, so a draft just over the limit does not read as equal to it: with a limit of 2048
    // bytes, 2049 bytes give (2049 + 1023) / 1024 = 3 KB against 2 KB.
    const auto kilobytes = [](std::size_t bytes) { return std::to_string((bytes + 1023) / 1024) + " KB"; };
    return "This message is too long to send: a message can be at most " + kilobytes(maxMessageBytes) +
           ", and this one is " + kilobytes(size) + ".";
}

// A reply that failed stays in the model with its failure set and does not count as replying, so
// the next message can be sent while the failure is still shown.
bool TarvikOrbWindow::replying() const
{
    const auto& live = model->live.get();
    return live && !live->failure;
}

std::string TarvikOrbWindow::projectName() const
{
    // The text for a missing path doubles as a marker: context() compares against "No folder" to
    // leave out the folder entries, so both places have to change together.
    const auto& path = model->projectPath.get();
    if (!path)
        return "No folder";
    std::filesystem::path folder(*path);
    // A path with a trailing slash has no filename part. "/work/site/" first becomes "/work/site",
    // which then gives "site".
    if (!folder.has_filename())
        folder = folder.parent_path();
    return folder.filename().string();
}

std::optional<std::string> TarvikOrbWindow::folderReading() const
{
    const auto& read = model->folderReading.get();
    if (!read)
        return std::nullopt;
    const std::string reading = "Reading the folder \u201c" + projectName() + "\u201d\u2026";
    // Zero means that reading has begun with nothing counted yet, so the number is left out. For a
    // folder "site" and a count of 120 the line ends in "120 files so far".
    return *read == 0 ? reading : reading + " " + std::to_string(*read) + " files so far";
}

std::string TarvikOrbWindow::computerGlyph() const
{
    // Working on this computer wins over a cloud session, so the laptop shows even while a session
    // exists.
    if (model->workHere.get())
        return "laptopcomputer";
    const auto& session = model->computer.get();
    if (!session)
        return "desktopcomputer";
    // Running and ended share the glyph used without a session. With every kind listed and no
    // default, a compiler can warn when a new kind is added.
    switch (session->state.kind()) {
    case TarvikComputerSession::State::Kind::creating: return "hourglass";
    case TarvikComputerSession::State::Kind::paused: return "pause.circle";
    case TarvikComputerSession::State::Kind::running:
    case TarvikComputerSession::State::Kind::ended: break;
    }
    return "desktopcomputer";
}

// The first source that has a value wins: the first mentioned agent, the open chat's model, the
// selected agent, then "orb". With two mentions just the first receives the message; the second
// appears as a tag in its text.
std::string TarvikOrbWindow::addressee() const
{
    const auto chips = mentioned.get();
    if (!chips.empty())
        return chips.front();
    if (const auto chat = model->openChat(); chat && chat->model)
        return *chat->model;
    return selectedAgent.get().value_or("orb");
}

// Reads the composer's state without changing it. A blank draft gives no message even when agents
// are mentioned or files are attached.
std::optional<std::pair<std::string, std::string>> TarvikOrbWindow::message() const
{
    const std::string text = tarvik::text::trimmingWhitespaceAndNewlines(draft.get());
    if (text.empty())
        return std::nullopt;
    std::string tags;
    // Tags are separated by single spaces and put before the text. For the mention words "ann" and
    // "bob" and the draft "fix it" the body is "@ann @bob fix it".
    for (const auto& agent : mentioned.get())
        tags += (tags.empty() ? "@" : " @") + TarvikOrbCopy::mentionWord(agent);
    const std::string body = tags.empty() ? text : tags + " " + text;
    return std::make_pair(TarvikOrbAttachments::append(body, attached.get()), addressee());
}

void TarvikOrbWindow::send() const
{
    // The message has to be built before the state is emptied, because its text, tags, attachments
    // and addressee are all read from there.
    const auto outgoing = message();
    // A blank or oversized draft returns here with the draft, mentions and files untouched, so
    // nothing typed is lost.
    if (!outgoing || tooLong())
        return;
    draft.set("");
    mentioned.set({});
    attached.set({});
    // The model holds messages back while a failure note is up: sending dismisses it first.
    model->clearFailure();
    model->ask(outgoing->first, outgoing->second);
}

void TarvikOrbWindow::attachFiles() const
{
    const auto chosen = FilePanels::shared().runOpenPanel(
        {.canChooseFiles = true, .canChooseDirectories = false, .allowsMultipleSelection = true});
    // Without a result the earlier attachments stay. A new choice replaces the whole list instead
    // of adding to it.
    if (chosen)
        attached.set(*chosen);
}

View TarvikOrbWindow::iconPill(const std::string& symbol, std::function<void()> action)
{
    return Button(std::move(action), SystemImage(symbol)
                                         .font(Font::system(11, Font::Weight::medium))
                                         .foregroundColor(Dad::inkSecondary)
                                         .frame({.width = 26, .height = 26})
                                         .background(Circle().fill(Dad::fill)))
        .buttonStyle(PlainButtonStyle{});
}

View TarvikOrbWindow::context() const
{
    // The menu's actions run after this call has returned, so they capture a copy of the window
    // instead of this. The copy works on the same model and bindings.
    const TarvikOrbWindow window = *this;
    std::vector<View> items{Button("Attach files…", [window] { window.attachFiles(); })};
    // With no agent selected the question is asked for "orb", the same fallback addressee() ends
    // with.
    if (TarvikOrbCopy::needsAProject(selectedAgent.get().value_or("orb"))) {
        items.push_back(Divider());
        items.push_back(Button("Choose folder…", [window] { window.chooseProject(); }));
        if (const std::string name = projectName(); name != "No folder") {
            // The folder names the entries below it: a heading, not one more thing to choose.
            items.push_back(Text(name)
                                .font(Dad::Font::section)
                                .foregroundColor(Dad::inkSecondary)
                                .padding(EdgeInsets{.top = 4})
                                .accessibilityAddTraits(AccessibilityTrait::isHeader));
            items.push_back(Button("System", [window] { window.screen.set(Screen::system()); }));
            const auto& brain = model->brain.get();
            // "World" needs a brain with at least one component. "History" is nested inside that
            // condition and also needs two snapshots, so it cannot appear without "World".
            if (brain && !brain->components.empty()) {
                items.push_back(Button("World", [window] { window.screen.set(Screen::world(false)); }));
                if (model->snapshots.get().size() >= 2)
                    items.push_back(Button("History", [window] { window.screen.set(Screen::world(true)); }));
            }
        }
    }
    View label = SystemImage("plus")
                     .font(Font::system(11, Font::Weight::medium))
                     .foregroundColor(Dad::inkSecondary)
                     .frame({.width = 26, .height = 26})
                     .background(Circle().fill(Dad::fill))
                     .contentShape(Circle());
    return Menu(label, std::move(items)).frame({.width = 26, .height = 26}).accessibilityLabel("Add");
}

View TarvikOrbWindow::computerPill() const
{
    // Any session counts as in use here, whatever its state, so a paused one still colours the
    // glyph.
    const bool inUse = model->workHere.get() || model->computer.get().has_value();
    const auto shows = showsComputer;
    View label = SystemImage(computerGlyph())
                     .font(Font::system(11, Font::Weight::medium))
                     .foregroundColor(inUse ? Dad::action : Dad::inkSecondary)
                     .frame({.width = 26, .height = 26})
                     .background(Circle().fill(Dad::fill))
                     .contentShape(Circle());
    // The popover dereferences this pointer when its content is built, so the model has to outlive
    // the views made here.
    TarvikMacModel* central = model;
    return Button([shows] { shows.set(true); }, label)
        .buttonStyle(PlainButtonStyle{})
        .help(model->workHere.get() ? "Working on this computer" : "Cloud Computer")
        .popover(showsComputer, [central] { return View(TarvikOrbComputerPanel(*central)); });
}

namespace {

// The pill that mentions an agent, with the list of the hired team it opens; a picked agent is
// added to those mentioned once.
View withAgentPicker(View pill, std::vector<std::string> hiredTeam, std::vector<std::string> chips,
                     Binding<std::vector<std::string>> mentionedNow, Binding<bool> showsPicker)
{
    return pill.accessibilityLabel("Mention an agent")
        .popover(showsPicker, [hiredTeam, chips, mentionedNow, showsPicker] {
            // The copied chips just mark the rows. A pick reads the binding again, so it adds to
            // the mentions as they are at that moment and not as they were when the pill was
            // drawn.
            return View(TarvikOrbAgentPicker{
                .hired = hiredTeam, .chosen = chips, .onPick = [mentionedNow, showsPicker](const std::string& id) {
                    auto current = mentionedNow.get();
                    // Picking an agent already mentioned leaves the list as it is. The picker
                    // closes in both cases.
                    if (std::find(current.begin(), current.end(), id) == current.end()) {
                        current.push_back(id);
                        mentionedNow.set(std::move(current));
                    }
                    showsPicker.set(false);
                }});
        });
}

// The model that answers, which opens the list of models; the one picked is kept in the settings.
View orbModelPill(TarvikMacModel* central, Binding<bool> showsList)
{
    // The stored name is resolved first, and the resolved name is used both as the pill's label
    // and as the chosen entry in the list, so the two agree.
    const std::string modelName = TarvikModel::resolvedName(central->library.get().settings.modelName);
    return Button([showsList] { showsList.set(!showsList.get()); },
                  HStack({.alignment = VerticalAlignment::center, .spacing = 5},
                         {Text(modelName).font(Dad::Font::rowSub).foregroundColor(Dad::ink),
                          SystemImage("chevron.down")
                              .font(Font::system(8, Font::Weight::semibold))
                              .foregroundColor(Dad::inkTertiary)})
                      .padding(Edge::horizontal, 9)
                      .frame({.height = 26})
                      .background(Capsule().fill(Dad::fill))
                      .contentShape(Capsule()))
        .buttonStyle(PlainButtonStyle{})
        .popover(showsList, [modelName, central, showsList] {
            return View(TarvikOrbModelList{
                .chosen = modelName, .onPick = [central, showsList](const std::string& name) {
                    central->library.mutate([&](TarvikMacLibrary& library) { library.settings.modelName = name; });
                    showsList.set(false);
                }});
        });
}

} // namespace

View TarvikOrbWindow::composer() const
{
    const TarvikOrbWindow window = *this;
    // Both answers are taken once per drawing, so the button's icon, colour, help text and enabled
    // state describe the same moment.
    const bool live = replying();
    const bool sendable = canSend();
    const std::vector<std::string> chips = mentioned.get();

    std::vector<View> rows;
    if (!chips.empty())
        rows.push_back(mentionChips().padding(EdgeInsets{.top = 11, .leading = 13, .trailing = 13}));
    // With chips above it the field asks a different question and takes 8 points of top padding
    // instead of 16, since the chips row brings its own. The field has a fixed id while the rows
    // around it come and go.
    rows.push_back(
        TextField(chips.empty() ? "Describe the task — or paste a build error" : "What should they do?", draft,
                  Axis::vertical)
            .lineLimit(1, 8)
            .font(Dad::Font::body)
            .foregroundColor(Dad::ink)
            .focused(composing)
            .onSubmit([window] {
                // Asks again at the moment of submitting instead of using the value captured at
                // drawing. During a reply a submit does nothing and the draft stays.
                if (!window.replying())
                    window.send();
            })
            .frame({.minHeight = 46, .alignment = Alignment::topLeading})
            .padding(EdgeInsets{.top = chips.empty() ? 16.0 : 8.0, .leading = 16, .bottom = 6, .trailing = 16})
            .id("composer.text"));
    // The refusal stands under the text while the draft remains editable, and goes away once
    // enough has been deleted.
    if (const auto refusal = tooLong())
        rows.push_back(Text(*refusal)
                           .font(Dad::Font::rowSub)
                           .foregroundColor(Dad::badge)
                           .fixedSize(false, true)
                           .padding(EdgeInsets{.leading = 16, .bottom = 6, .trailing = 16})
                           .id("composer.tooLong"));
    if (const auto reading = folderReading())
        rows.push_back(HStack({.alignment = VerticalAlignment::center, .spacing = 6},
                              {ProgressView().scaleEffect(0.5).frame({.width = 16, .height = 16}),
                               Text(*reading).font(Dad::Font::rowSub).foregroundColor(Dad::inkSecondary)})
                           .padding(EdgeInsets{.leading = 16, .bottom = 6, .trailing = 16})
                           .id("composer.reading"));
    if (const auto files = attached.get(); !files.empty()) {
        const auto attachedNow = attached;
        // Reads the current list at the click, so files changed since the drawing are respected.
        // std::erase removes every entry equal to the path.
        const auto remove = [attachedNow](const std::string& path) {
            auto kept = attachedNow.get();
            std::erase(kept, path);
            attachedNow.set(std::move(kept));
        };
        rows.push_back(
            TarvikOrbAttachments::chips(files, remove).padding(EdgeInsets{.leading = 16, .bottom = 6, .trailing = 16}));
    }

    const View agentPill = withAgentPicker(iconPill("at", [showsPicker = showsAgentPicker] { showsPicker.set(true); }),
                                           model->hiredTeam(), chips, mentioned, showsAgentPicker);
    const View modelPill = orbModelPill(model, showsModels);

    // The click follows the value captured at drawing, so it does what the icon showed. The button
    // is disabled just when there is neither a reply to stop nor a draft to send: during a reply
    // it works as Stop even with an empty draft.
    View sendButton = Button(
                          [window, live] {
                              if (live)
                                  window.model->stop();
                              else
                                  window.send();
                          },
                          SystemImage(live ? "stop.fill" : "arrow.up")
                              .font(Font::system(live ? 9 : 11, Font::Weight::semibold))
                              .foregroundColor(Dad::onAction)
                              .frame({.width = 27, .height = 27})
                              .background(Circle().fill(sendable || live ? Dad::action : Dad::fillHover)))
                          .buttonStyle(PlainButtonStyle{})
                          .help(live ? "Stop" : "Send")
                          .accessibilityLabel(live ? "Stop" : "Send")
                          .disabled(!live && !sendable);

    // The spacer pushes the model pill and the send button to the trailing edge and keeps the
    // other pills at the leading one.
    rows.push_back(HStack({.alignment = VerticalAlignment::center, .spacing = 6},
                          {context(), agentPill, computerPill(), Spacer(8), modelPill, sendButton})
                       .padding(EdgeInsets{.leading = 11, .bottom = 11, .trailing = 11}));

    // The whole box is the place to type: a click anywhere in it off its buttons goes to the text.
    View box = tarvikTypingBox(
                   VStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, std::move(rows))
                       .background(RoundedRectangle(18).fill(Dad::canvas).shadow(Color::black.opacity(0.07), 16, 0, 4))
                       .overlay(RoundedRectangle(18).stroke(Dad::hairline, 1).allowsHitTesting(false)),
                   RoundedRectangle(18), composing)
                   .id("composer");
    // The list hangs under the composer, 8 points below its bottom edge, outside the layout around
    // it; where the window ends too soon for it, as under a transcript, it stands 8 points above
    // the composer instead. The overlay is there even without a list, so the text field keeps its
    // place and focus.
    View list = mentionMatches().empty() ? EmptyView() : mentionList().padding(Edge::leading, 8);
    return box.overlayHanging(list, 8);
}
