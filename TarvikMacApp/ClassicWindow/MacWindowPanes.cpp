/*
 * Fills the chat, welcome, console and decisions panes. Static helpers first decide what there is
 * to show, and the view methods then lay it out, so the choice can be made from a model without
 * building a view. In the console, a run button hands its command to the model, and `running` and
 * `output` bring the progress back on a later build. Long content is built lazily by closures that
 * run after the method has returned, so they hold copies of small values or the model's pointer,
 * never references to locals.
 */
#include "TarvikMacApp/ClassicWindow/MacWindow.hpp"

#include "TarvikMacApp/MacChrome/MacControls.hpp"
#include "TarvikMacApp/MacChrome/MacSurfaces.hpp"
#include "TarvikMacApp/MacChrome/MacTones.hpp"
#include "TarvikViews/Animation.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"

#include <algorithm>
#include <memory>

using namespace tarvik::views;

// The result is a copy, so callers may keep it while the model changes. An open chat without turns
// gives an empty list and does not fall back to the recorded turns; that is how a new chat comes
// to show the empty view.
std::vector<TarvikLinkTurn> TarvikMacWindow::visibleTurns(const TarvikMacModel& model)
{
    if (const auto open = model.openChat())
        return std::vector<TarvikLinkTurn>(open->turns.begin(), open->turns.end());
    return model.turns.get();
}

// Copies the matching decisions, so the list stays valid if the brain is replaced. With the first
// and third of three decisions active, the result holds those two in that order.
std::vector<TarvikDecision> TarvikMacWindow::activeDecisions(const std::optional<TarvikBrain>& brain)
{
    std::vector<TarvikDecision> active;
    if (!brain)
        return active;
    std::ranges::copy_if(brain->decisions, std::back_inserter(active), [](const TarvikDecision& decision) {
        return decision.status == TarvikDecisionStatus::active;
    });
    return active;
}

// The checks run from the broadest to the narrowest, so a missing path is reported before a
// missing recipe. A path whose project was not recognised and a project without a build command
// get the same note.
std::optional<std::string> TarvikMacWindow::consoleNoteText(const TarvikMacModel& model)
{
    if (!model.projectPath.get())
        return "Open a project first.";
    const auto& project = model.project.get();
    if (!project || !project->buildCommand())
        return "ViruviRedaro has no recipe for this kind of project yet, and will not guess one.";
    return std::nullopt;
}

View TarvikMacWindow::chat(const TarvikMacSettings& settings) const
{
    const auto turns = visibleTurns(*model);
    if (turns.empty())
        return emptyChat(settings);
    // The transcript is built once here and captured by value, together with the count and the
    // last id, because the reader's closure runs later.
    const View content = transcript(settings, turns);
    const std::size_t count = turns.size();
    // `back()` needs at least one turn, which the early return for an empty list guarantees. The
    // string has to match the id that `transcript` gives each row, or the scroll below would find
    // no target.
    const std::string last = turns.back().id.string();
    return ScrollViewReader([content, count, last](ScrollViewProxy proxy) -> View {
        // The pane opens where the transcript begins; a turn arriving or going brings the end in view.
        return ScrollView({.axis = Axis::vertical, .showsIndicators = true}, content)
            .onChange(count, [proxy, last](const std::size_t&, const std::size_t& now) {
                // The watched value is the number of turns: going from 4 to 5 scrolls to the last
                // turn, while new text inside an existing turn leaves the position alone.
                if (now > 0)
                    withAnimation(Animation::defaultAnimation(),
                                  [proxy, last] { proxy.scrollTo(last, UnitPoint::bottom()); });
            });
    });
}

View TarvikMacWindow::emptyChat(const TarvikMacSettings& settings) const
{
    // The connection picks the wording: a connected link gets one line, and without a connection a
    // second line says how to pair.
    const bool paired = model->link.get().isConnected();
    std::vector<View> lines{
        macText(paired ? "Paired. Say something on your phone and it appears here." : "Nothing paired yet.", settings,
                13, Font::Weight::medium, TarvikMacTone::primary)};
    if (!paired)
        lines.push_back(macText("ViruviRedaro → Settings → Your computer on the phone, then type the code this "
                                "window shows.",
                                settings, 12, Font::Weight::regular, TarvikMacTone::secondary));
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 6}, std::move(lines))
        .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading})
        .padding(30);
}

View TarvikMacWindow::transcript(const TarvikMacSettings& settings, const std::vector<TarvikLinkTurn>& turns) const
{
    // Only the turns in view are built and laid out, so a long chat opens as fast as a short one.
    const TarvikMacWindow window = *this;
    // Rows are built on demand, so the row closure owns a copy of the window, which is just the
    // model's pointer, and of the settings. The turn's id is both the row's identity and the
    // target that `chat` scrolls to.
    return LazyVStack({.alignment = HorizontalAlignment::leading, .spacing = 16},
                      {ForEach(
                          turns, [](const TarvikLinkTurn& turn) { return turn.id.string(); },
                          [window, settings](const TarvikLinkTurn& turn) { return window.turnView(settings, turn); })})
        .frame({.maxWidth = infinity, .alignment = Alignment::leading})
        .padding(20);
}

View TarvikMacWindow::turnView(const TarvikMacSettings& settings, const TarvikLinkTurn& turn) const
{
    // Every agent-side turn is signed the same way, whichever agent wrote it.
    const bool person = turn.author == TarvikLinkTurn::Author::person;
    // The fixed vertical size lets a long turn wrap and take the height it needs instead of being
    // cut, while its width still follows the column.
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 3},
                  {macText(person ? "You" : "Tarvik", settings, 11, Font::Weight::regular, TarvikMacTone::tertiary),
                   macText(turn.text, settings, 14, Font::Weight::regular, TarvikMacTone::primary)
                       .textSelection(TextSelectability::enabled)
                       .fixedSize(false, true)
                       .frame({.maxWidth = infinity, .alignment = Alignment::leading})});
}

View TarvikMacWindow::welcome(const TarvikMacSettings& settings) const
{
    // The spacers above and below share the free height and so centre the text. The width limit of
    // 440 keeps the explanation in short lines in a wide window.
    return VStack({.alignment = HorizontalAlignment::center, .spacing = 10},
                  {Spacer(), macText("Open a project", settings, 22, Font::Weight::semibold, TarvikMacTone::primary),
                   macText("ViruviRedaro reads what is there and shows you the system: the components, what depends on "
                           "what, and where the model is no longer sure.",
                           settings, 12, Font::Weight::regular, TarvikMacTone::secondary)
                       .multilineTextAlignment(TextAlignment::center)
                       .frame({.maxWidth = 440}),
                   macText("Nothing is written. This window reads.", settings, 11, Font::Weight::regular,
                           TarvikMacTone::tertiary)
                       .padding(EdgeInsets{.top = 4}),
                   Spacer()})
        .frame({.maxWidth = infinity, .maxHeight = infinity});
}

// The header and the body are decided separately: the buttons follow the commands the project
// offers, and the body follows `consoleNoteText`. Without a project the header holds only the
// spacer, and the note fills the space below.
View TarvikMacWindow::console(const TarvikMacSettings& settings) const
{
    const auto& project = model->project.get();
    std::vector<View> header;
    if (project)
        header.push_back(macText(std::string(TarvikFolderProjectKinds::title(project->kind)), settings, 12,
                                 Font::Weight::regular, TarvikMacTone::secondary));
    header.push_back(Spacer());
    if (project) {
        // A button exists only for a command the project can name. The optional ends with its
        // `if`, so `runButton` has to copy the command into its action.
        if (const auto build = project->buildCommand())
            header.push_back(runButton(settings, "Build", *build).id("run.build"));
        if (const auto test = project->testCommand())
            header.push_back(runButton(settings, "Test", *test).id("run.test"));
    }
    const auto note = consoleNoteText(*model);
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 0},
                  {HStack({.alignment = VerticalAlignment::center, .spacing = 12}, std::move(header)).padding(16),
                   Divider().overlay(View(macTone(TarvikMacTone::hairline, settings.theme))),
                   note ? consoleNote(settings, *note) : consoleOutput(settings)});
}

// Both buttons read the same `running` value. While the build command runs, its button shows the
// spinner and "Running", a test button with a different command keeps its title, and both are
// disabled.
View TarvikMacWindow::runButton(const TarvikMacSettings& settings, const std::string& title,
                                const TarvikCommand& command) const
{
    TarvikMacModel* const owner = model;
    const auto& running = model->running.get();
    std::vector<View> label;
    // An empty optional equals no command, so when nothing is running the button shows its title
    // without a separate check.
    if (running == command) {
        label.push_back(ProgressView().scaleEffect(0.5));
        label.push_back(Text("Running"));
    } else {
        label.push_back(Text(title));
    }
    const View content = HStack({.alignment = VerticalAlignment::center, .spacing = 6}, std::move(label))
                             .font(settings.font.font(13, Font::Weight::medium))
                             .foregroundColor(macTone(TarvikMacTone::primary, settings.theme))
                             .padding(EdgeInsets{.leading = 14, .trailing = 14})
                             .frame({.height = 28})
                             .contentShape(Capsule());
    // Disabling on `has_value()` and not on equality keeps a second command from being started
    // here while another is running. The help text shows the command itself.
    return macControl(Button([owner, command] { owner->run(command); }, content).buttonStyle(TarvikMacButtonStyle{}),
                      settings, Capsule())
        .disabled(running.has_value())
        .help(command.display());
}

View TarvikMacWindow::consoleNote(const TarvikMacSettings& settings, const std::string& text) const
{
    return macText(text, settings, 12, Font::Weight::regular, TarvikMacTone::secondary)
        .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading})
        .padding(28);
}

// Reads the output in two stages: this call only works out how many blocks there are, and each
// block looks up its own lines when it is built. The index from `outputLines()` and the text in
// `output` belong together, since a line is found by using one on the other.
View TarvikMacWindow::consoleOutput(const TarvikMacSettings& settings) const
{
    const std::string& output = model->output.get();
    const Font mono = Font::system(12, Font::Weight::regular, Font::Design::monospaced);
    const Color ink = macTone(TarvikMacTone::primary, settings.theme);
    // An empty console gets a sentence in the same font and padding as real output, so the text
    // does not shift when the first lines arrive.
    if (output.empty())
        return ScrollView({.axis = Axis::vertical, .showsIndicators = true},
                          Text("Nothing has been run yet.")
                              .font(mono)
                              .foregroundColor(ink)
                              .frame({.maxWidth = infinity, .alignment = Alignment::leading})
                              .padding(16));
    // Up to 4 MiB of output, some hundred thousand lines: each line is its own text, and the lines
    // go in blocks of a fixed count, the rows of a lazy stack, so that only the blocks in view are
    // laid out and an update walks one entry a block, not one a line. The model keeps the lines
    // indexed as output arrives, and a block reads its lines when it is built, so a frame neither
    // copies nor splits the whole text.
    constexpr std::size_t linesPerBlock = 32;
    // The block closure runs after this method has returned, so it captures the model's pointer
    // and goes back to the model for the lines.
    const TarvikMacModel* shown = model;
    // Division rounded up, so a part-filled last block counts: 70 lines give (70 + 31) / 32 = 3
    // blocks, 64 lines give 2 and none give 0. The block number is the row's id, so lines added at
    // the end leave the ids of earlier blocks unchanged.
    const std::size_t blocks = (model->outputLines().count() + linesPerBlock - 1) / linesPerBlock;
    return ScrollView({.axis = Axis::vertical, .showsIndicators = true},
                      LazyVStack({.alignment = HorizontalAlignment::leading, .spacing = 0},
                                 {ForEachIndexed(
                                     blocks, [](std::size_t block) { return std::to_string(block); },
                                     [shown, mono, ink](std::size_t block) {
                                         const TarvikConsoleLines& lines = shown->outputLines();
                                         // The end is clamped to the current count. With 70 lines,
                                         // block 2 runs from 64 to min(70, 96) = 70 and holds six
                                         // rows. If the output has shrunk to 10 lines by the time
                                         // that block is built, the start of 64 lies past the end
                                         // and the loop adds nothing.
                                         const std::size_t end = std::min(lines.count(), (block + 1) * linesPerBlock);
                                         std::vector<View> rows;
                                         for (std::size_t index = block * linesPerBlock; index < end; ++index) {
                                             // An empty text takes no height; a blank line keeps a line's.
                                             const std::string_view line = lines.line(shown->output.peek(), index);
                                             // `line` is only a view of text held elsewhere, so it
                                             // is copied into a string for the row to keep.
                                             rows.push_back(Text(line.empty() ? std::string(" ") : std::string(line))
                                                                .font(mono)
                                                                .foregroundColor(ink)
                                                                .textSelection(TextSelectability::enabled)
                                                                .fixedSize(false, true));
                                         }
                                         return VStack({.alignment = HorizontalAlignment::leading, .spacing = 0},
                                                       std::move(rows));
                                     })})
                          .frame({.maxWidth = infinity, .alignment = Alignment::leading})
                          .padding(16))
        .id("console.output");
}

View TarvikMacWindow::decisions(const TarvikMacSettings& settings) const
{
    // Taken as a copy, so the loop below does not depend on the brain staying in place.
    const auto active = activeDecisions(model->brain.get());
    std::vector<View> items;
    if (active.empty()) {
        items.push_back(
            macText("No decisions recorded yet.", settings, 14, Font::Weight::regular, TarvikMacTone::secondary));
        items.push_back(macText("A decision is what code cannot hold: what was chosen, why, and what was rejected. "
                                "They arrive as work is approved.",
                                settings, 12, Font::Weight::regular, TarvikMacTone::tertiary)
                            .multilineTextAlignment(TextAlignment::leading)
                            .frame({.maxWidth = 500, .alignment = Alignment::leading}));
    } else {
        // The decision's id serves as the row's identity as well as the start of its title, so it
        // has to be unique among the active decisions.
        for (const auto& decision : active)
            items.push_back(VStack({.alignment = HorizontalAlignment::leading, .spacing = 3},
                                   {macText(decision.id + "  " + decision.title, settings, 13, Font::Weight::medium,
                                            TarvikMacTone::primary),
                                    macText(decision.why, settings, 12, Font::Weight::regular, TarvikMacTone::secondary)
                                        .fixedSize(false, true)})
                                .id(decision.id));
    }
    // Both branches end in the same column, so the empty text and the list start at the same
    // place. The scrolling is added by `centre`, not here.
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 16}, std::move(items))
        .frame({.maxWidth = infinity, .alignment = Alignment::leading})
        .padding(28);
}
