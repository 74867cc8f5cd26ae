/*
 * Lays out a sheet that turns typed text into skills and runs the work behind it. The body keeps
 * the text, the busy flag, the last problem and the found skills as view state and hands them to
 * the helpers as one IntakeState. The main button first calls intakeRun, which starts the job for
 * the sheet's route; the job returns a function that fills in either the found skills or a
 * problem. Once skills are found, the same button passes them to onMade instead.
 */
#include "TarvikMacApp/Skills/OrbSkillIntakeSheet.hpp"

#include "TarvikMacApp/Account/OrbSheetHeader.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/OrbMarkdown/OrbMarkdown.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikMacApp/Skills/OrbSkillIntake.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/ModelCatalogue/Model.hpp"
#include "TarvikUI/DesignSystem/ViewWork.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;

namespace {

// Captured by value in the button action and in the finished work, which run after the body has
// returned; the copied bindings still write to the sheet's state.
struct IntakeState {
    Binding<std::string> text;
    Binding<bool> working;
    Binding<std::optional<std::string>> problem;
    Binding<std::vector<TarvikSkill>> found;
    std::function<void(TarvikViewWork::Work)> start;
};

View intakeField(const TarvikOrbSkillIntakeSheet& sheet, const IntakeState& state)
{
    const bool repository = sheet.route == TarvikOrbSkillAdding::fromRepository;
    // A link gets one line of fixed height, a description a field that grows from 4 to 10 lines.
    // The host in the placeholder is the constant webHostName, so it does not follow
    // sheet.gitHubHosts.
    View field = repository ? TextField(std::string(tarvik::github::webHostName) + "/owner/repo", state.text)
                                  .font(Dad::Font::body)
                                  .padding(EdgeInsets{.leading = 12, .trailing = 12})
                                  .frame({.height = 36})
                            : TextField("Always check the arithmetic before claiming a number, and show it…",
                                        state.text, Axis::vertical)
                                  .font(Dad::Font::body)
                                  .lineLimit(4, 10)
                                  .padding(12);
    return field.background(RoundedRectangle(9).fill(Dad::fill)).padding(EdgeInsets{.leading = 22, .trailing = 22});
}

// One found skill in full: it steers an agent once added, so the person reads all of it first.
View intakeResultRow(const TarvikSkill& skill)
{
    // The length is counted in characters as a reader sees them, not in bytes: "café" counts 4,
    // though it takes 5 bytes in UTF-8. The summary is cut at two lines, while the instructions
    // further down have no line limit.
    std::vector<View> lines{
        Text(skill.name).font(Dad::Font::rowSub).foregroundColor(Dad::ink),
        Text(skill.summary).font(Dad::Font::caption).foregroundColor(Dad::inkTertiary).lineLimit(2),
        Text(std::to_string(tarvik::text::graphemeCount(skill.instructions)) + " characters")
            .font(Dad::Font::caption)
            .foregroundColor(Dad::inkTertiary),
    };
    // One warning per phrase, so a skill with two such phrases gets two lines and one with none
    // gets none. The warnings only inform: the button that accepts the skills does not look at
    // them.
    for (const std::string& phrase : skill.takeoverPhrases())
        lines.push_back(Text("Check this one: it says \u201C" + phrase +
                             "\u201D, which reads like an attempt to take over the agent.")
                            .font(Dad::Font::caption)
                            .foregroundColor(Dad::badge)
                            .fixedSize(false, true));
    lines.push_back(View(TarvikOrbMarkdown{skill.instructions, Dad::ink})
                        .frame({.maxWidth = infinity, .alignment = Alignment::leading})
                        .padding(10)
                        .background(RoundedRectangle(9).fill(Dad::panelWarm)));
    return HStack({.alignment = VerticalAlignment::top, .spacing = 8},
                  {SystemImage("checkmark.circle.fill").font(Font::system(11)).foregroundColor(Dad::action),
                   VStack({.alignment = HorizontalAlignment::leading, .spacing = 1}, std::move(lines)), Spacer(4)});
}

View intakeResults(const IntakeState& state)
{
    return ScrollView(VStack({.alignment = HorizontalAlignment::leading, .spacing = 6},
                             {ForEach(
                                 state.found.get(), [](const TarvikSkill& skill) { return skill.id.string(); },
                                 [](const TarvikSkill& skill) { return intakeResultRow(skill); })})
                          .padding(EdgeInsets{.top = 12, .leading = 22, .trailing = 22}));
}

void intakeRun(const TarvikOrbSkillIntakeSheet& sheet, const IntakeState& state)
{
    // The work gets this trimmed copy, while the field keeps the text as typed. Nothing left after
    // trimming ends the call before any state changes.
    const std::string text = tarvik::text::trimmingWhitespaceAndNewlines(state.text.get());
    if (text.empty())
        return;
    // Both are set before the work starts: the flag disables the button, so a second press cannot
    // start a second run, and the problem of the last try disappears. The found list needs no
    // reset, since the button gets here only while it is empty.
    state.working.set(true);
    state.problem.set(std::nullopt);
    // Gives back a function rather than setting the state itself, so the change waits until the
    // work's result is applied. The sentence is made at once, because the exception is held only
    // by reference and is gone by the time that function runs.
    const auto failed = [state](const std::exception& failure) -> std::function<void()> {
        return [state, sentence = TarvikOrbSkillIntake::sentence(failure)] {
            state.problem.set(sentence);
            state.working.set(false);
        };
    };
    // Takes the list by value so that the returned function owns it. An empty list would clear the
    // busy flag and leave neither rows nor a message.
    const auto succeeded = [state](std::vector<TarvikSkill> skills) -> std::function<void()> {
        return [state, skills = std::move(skills)] {
            state.found.set(skills);
            state.working.set(false);
        };
    };
    // Only this route goes through the model, so it needs a non-null one. The model name is
    // resolved before the start and copied in, so a settings change during the run does not affect
    // it; auth is captured as a bare pointer and must outlive the work.
    if (sheet.route == TarvikOrbSkillAdding::withAmbrel) {
        TarvikOrbAuth* auth = &sheet.model->auth;
        const std::string modelName = TarvikModel::resolvedName(sheet.model->library.get().settings.modelName);
        state.start([=](std::stop_token stop) -> std::function<void()> {
            try {
                const std::optional<std::string> token = auth->accessToken(stop);
                return succeeded({TarvikOrbSkillIntake::fromDescription(text, token, modelName, stop)});
            } catch (const tarvik::http::Error& error) {
                // A cancelled request is not a problem to show, so it is thrown on and no result
                // function is made here. This handler must stand before the one for
                // std::exception, which would otherwise turn the cancellation into a sentence.
                if (error.kind == tarvik::http::Error::Kind::cancelled)
                    throw;
                return failed(error);
            } catch (const std::exception& failure) {
                return failed(failure);
            }
        });
        return;
    }
    const TarvikOrbSkillIntake::Reader reader{TarvikMacChatRun::Connection::standard().client, sheet.gitHubHosts};
    state.start([=](std::stop_token stop) -> std::function<void()> {
        try {
            return succeeded(TarvikOrbSkillIntake::fromRepository(text, reader, stop));
        } catch (const tarvik::http::Error& error) {
            if (error.kind == tarvik::http::Error::Kind::cancelled)
                throw;
            return failed(error);
        } catch (const std::exception& failure) {
            return failed(failure);
        }
    });
}

View intakeButtons(const TarvikOrbSkillIntakeSheet& sheet, const IntakeState& state)
{
    // Fixes both the label and what a press does for this pass: an empty list means run ("Read it"
    // or "Write it"), a filled one means accept ("Add to mine"). After a run that found skills the
    // button starts no more work, even if the text is edited.
    const bool offering = !state.found.get().empty();
    const bool repository = sheet.route == TarvikOrbSkillAdding::fromRepository;
    const std::string label = offering ? "Add to mine" : (repository ? "Read it" : "Write it");
    const bool blank = tarvik::text::trimmingWhitespace(state.text.get()).empty();
    std::vector<View> items;
    if (state.working.get())
        items.push_back(ProgressView().scaleEffect(0.5));
    items.push_back(Spacer());
    items.push_back(Button(sheet.onClose, Text("Cancel").font(Dad::Font::rowSub).foregroundColor(Dad::inkTertiary))
                        .buttonStyle(PlainButtonStyle{}));
    items.push_back(Button(
                        [sheet, state, offering] {
                            if (offering)
                                sheet.onMade(state.found.get());
                            else
                                intakeRun(sheet, state);
                        },
                        Text(label)
                            .font(Font::system(13, Font::Weight::semibold))
                            .foregroundColor(Dad::onAction)
                            .padding(EdgeInsets{.leading = 16, .trailing = 16})
                            .frame({.height = 32})
                            .background(Capsule().fill(Dad::action)))
                        .buttonStyle(PlainButtonStyle{})
                        .disabled(state.working.get() || blank));
    return HStack({.alignment = VerticalAlignment::center}, std::move(items))
        .padding(EdgeInsets{.top = 14, .leading = 22, .bottom = 14, .trailing = 22});
}

} // namespace

View TarvikOrbSkillIntakeSheet::body(ViewContext& context) const
{
    // Kept as state like the values below, so that a rebuilt body goes on with the same work
    // object instead of the one just made as the default.
    const auto work = context.state<std::shared_ptr<TarvikViewWork>>("work", TarvikViewWork::make(context.poster()));
    const IntakeState state{
        .text = context.state<std::string>("text", ""),
        .working = context.state<bool>("working", false),
        .problem = context.state<std::optional<std::string>>("problem", std::nullopt),
        .found = context.state<std::vector<TarvikSkill>>("found", {}),
        .start = TarvikViewWork::starter(work.get()),
    };
    const bool repository = route == TarvikOrbSkillAdding::fromRepository;
    std::vector<View> rows{
        View(TarvikOrbSheetHeader{repository ? "Import skills" : "Describe a skill", onClose}),
        Text(repository ? "A link to a public repository. Each SKILL.md in it becomes a skill — its own name, its own "
                          "instructions, read from the file rather than guessed from the folder."
                        : "Say what the agent should always do, when it applies, and what to do when it does not. "
                          "Ambrel turns that into instructions an agent can follow.")
            .font(Dad::Font::rowSub)
            .foregroundColor(Dad::inkTertiary)
            .fixedSize(false, true)
            .padding(EdgeInsets{.leading = 22, .bottom = 12, .trailing = 22}),
        intakeField(*this, state),
    };
    if (const std::optional<std::string> problem = state.problem.get())
        rows.push_back(Text(*problem)
                           .font(Dad::Font::rowSub)
                           .foregroundColor(Dad::inkSecondary)
                           .fixedSize(false, true)
                           .padding(EdgeInsets{.top = 10, .leading = 22, .trailing = 22}));
    if (!state.found.get().empty())
        rows.push_back(intakeResults(state));
    rows.push_back(Spacer(8));
    rows.push_back(Divider());
    rows.push_back(intakeButtons(*this, state));
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, std::move(rows))
        .frame({.width = 560, .height = 460})
        .background(Dad::canvas);
}
