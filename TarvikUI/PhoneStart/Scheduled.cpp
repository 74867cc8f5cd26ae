/*
 * Shows the owner's scheduled tasks as a list, with a sheet that composes a new one and a dialog
 * that confirms a deletion. The owner's list is the single source: a change reads it through its
 * binding, alters a copy and sets that back, while the draft, the focus and the deletion candidate
 * live in the screen's own state. Rows and the top bar compare by what they show, so those a
 * change does not touch can be kept. The raw strings of cadence and destination also feed hashes,
 * view ids and localization keys, so renaming one reaches all of these.
 */
#include "TarvikUI/PhoneStart/Scheduled.hpp"

#include "TarvikKit/HashCombine.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/AnimateDigits.hpp"
#include "TarvikUI/DesignSystem/Chip.hpp"
#include "TarvikUI/DesignSystem/ChipButtonStyle.hpp"
#include "TarvikUI/DesignSystem/Sheet.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/DesignSystem/TopBar.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unordered_map>

using namespace tarvik::views;
using tarvik::themed;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;
using Cadence = TarvikSchedule::Cadence;
using DestinationKind = TarvikSchedule::DestinationKind;

TarvikSchedule::TarvikSchedule(tarvik::Uuid id, std::string task, DestinationKind destinationKind,
                               std::string destinationName, Cadence cadence, int hour, int minute, bool isPaused,
                               std::optional<std::string> lastRun)
    : id(id),
      task(std::move(task)),
      destinationKind(destinationKind),
      destinationName(std::move(destinationName)),
      cadence(cadence),
      hour(hour),
      minute(minute),
      isPaused(isPaused),
      lastRun(std::move(lastRun))
{}

// The project is held by its name alone, in the same field that holds a chat's title for a chat
// task; destinationKind tells which of the two it is.
TarvikSchedule TarvikSchedule::forProject(tarvik::Uuid id, std::string task, std::string project, Cadence cadence,
                                          int hour, int minute, bool isPaused, std::optional<std::string> lastRun)
{
    return TarvikSchedule(id, std::move(task), DestinationKind::project, std::move(project), cadence, hour, minute,
                          isPaused, std::move(lastRun));
}

// With destination "Site", hour 9 and minute 5 this gives "Site", a middle dot, the cadence's
// localized name and "09:05". The time is always in 24-hour form, whatever the language.
std::string TarvikSchedule::summary() const
{
    // Two 32-bit numbers of up to 11 characters, the colon and the terminator need 24 bytes, so
    // even values out of range fit.
    char time[32];
    std::snprintf(time, sizeof time, "%02d:%02d", hour, minute);
    return destinationName + " \u00B7 " + TarvikScheduleCadence::localizedName(cadence) + " " + time;
}

namespace TarvikScheduleCadence {

// These strings are what the JSON coding below writes, so changing one makes documents written
// earlier unreadable. The switch has no default, which lets a compiler warn about a cadence that
// was added but not handled; the last return covers values outside the enumeration.
std::string_view rawValue(Cadence cadence)
{
    switch (cadence) {
    case Cadence::daily: return "daily";
    case Cadence::weekdays: return "weekdays";
    case Cadence::weekly: return "weekly";
    }
    return "daily";
}

// Searches through rawValue instead of a second table, so reading and writing cannot disagree. The
// match is exact, so "Daily" gives none, and a new cadence can be read back once it is in
// allCases.
std::optional<Cadence> fromRawValue(std::string_view raw)
{
    for (const Cadence cadence : allCases)
        if (rawValue(cadence) == raw)
            return cadence;
    return std::nullopt;
}

// The key is put together from the raw string, for example "scheduled.cadence.weekly", so each
// cadence needs a text under its own key.
std::string localizedName(Cadence cadence)
{
    return TarvikL10n::s("scheduled.cadence." + std::string(rawValue(cadence)));
}

} // namespace TarvikScheduleCadence

namespace TarvikScheduleDestination {

// Whatever is not a chat counts as a project, so a third kind would need a case here before
// fromRawValue could tell it apart.
std::string_view rawValue(DestinationKind kind)
{
    return kind == DestinationKind::chat ? "chat" : "project";
}

std::optional<DestinationKind> fromRawValue(std::string_view raw)
{
    for (const DestinationKind kind : allCases)
        if (rawValue(kind) == raw)
            return kind;
    return std::nullopt;
}

std::string localizedName(DestinationKind kind)
{
    return TarvikL10n::s("scheduled.destination." + std::string(rawValue(kind)));
}

} // namespace TarvikScheduleDestination

// Takes in the pause flag and the last run as well as the id, so a task's hash changes when it is
// paused. A task used as a key in a hash container must not be altered there; the id is the part
// that stays.
std::size_t std::hash<TarvikSchedule>::operator()(const TarvikSchedule& schedule) const noexcept
{
    tarvik::HashFeed feed;
    feed.add(schedule.id)
        .add(schedule.task)
        .add(TarvikScheduleDestination::rawValue(schedule.destinationKind))
        .add(schedule.destinationName)
        .add(TarvikScheduleCadence::rawValue(schedule.cadence))
        .add(schedule.hour)
        .add(schedule.minute)
        .add(schedule.isPaused)
        .add(schedule.lastRun);
    return feed.value();
}

namespace tarvik::json {

Value Coding<Cadence>::encode(Cadence cadence)
{
    return std::string(TarvikScheduleCadence::rawValue(cadence));
}

// Tells two failures apart: a value that is not a string, such as 5, is a type mismatch, while a
// string that names no cadence, such as "hourly", is corrupted data and is quoted in the message.
// Neither falls back to a default.
Cadence Coding<Cadence>::decode(const Value& value, const Path& path)
{
    if (!value.is_string())
        throwMismatch(value, path, expected);
    const auto& raw = value.get_ref<const std::string&>();
    if (const auto cadence = TarvikScheduleCadence::fromRawValue(raw))
        return *cadence;
    throwCorrupted(path, expected, "Cannot initialize Cadence from invalid String value " + raw);
}

} // namespace tarvik::json

namespace {

// The screen's own state, beside the owner's list.
struct ScheduledDraft {
    // The order of these fields matters, because the screen's body fills them by position: hour
    // and minute have the same type, as do task and destination, so a swap would still compile.
    Binding<bool> composing;
    Binding<std::string> task;
    Binding<DestinationKind> kind;
    Binding<std::string> destination;
    Binding<Cadence> cadence;
    Binding<int> hour;
    Binding<int> minute;
    // Holds a copy of the task to delete. The confirmation dialog is up exactly while there is a
    // value here, so no separate flag can get out of step with it.
    Binding<std::optional<TarvikSchedule>> deleteCandidate;
    Binding<bool> taskFocused;
};

// Names keep the order of the owner's lists, so the first one is also what
// scheduledDefaultDestination returns for the same kind.
std::vector<std::string> scheduledDestinationNames(const TarvikScheduledScreen& screen, DestinationKind kind)
{
    std::vector<std::string> names;
    if (kind == DestinationKind::chat)
        for (const TarvikHistoryEntry& chat : screen.chats)
            names.push_back(chat.title);
    else
        for (const TarvikProject& project : screen.projects)
            names.push_back(project.name);
    return names;
}

// An empty string stands for having nothing to choose. scheduledCanCreate rejects it, so a task
// cannot be created without a destination.
std::string scheduledDefaultDestination(const TarvikScheduledScreen& screen, DestinationKind kind)
{
    if (kind == DestinationKind::chat)
        return screen.chats.empty() ? std::string() : screen.chats.front().title;
    return screen.projects.empty() ? std::string() : screen.projects.front().name;
}

// A task of nothing but spaces and tabs counts as empty. The create button and the create action
// both use this test, so what looks enabled is also what gets accepted.
bool scheduledCanCreate(const ScheduledDraft& draft)
{
    return !tarvik::text::trimmingSpacesAndTabs(draft.task.get()).empty() &&
           !tarvik::text::trimmingSpacesAndTabs(draft.destination.get()).empty();
}

View scheduledField(const ViewContext& context, const std::string& labelKey, View content)
{
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8},
                  {Text(TarvikL10n::s(labelKey))
                       .font(Typography::sectionLabel())
                       .foregroundColor(themed(context, Colors::textSecondary())),
                   std::move(content)});
}

// Both the selection and the pick go by name. The row builder copies `selected` and `onPick`,
// because it may run after this call has returned and the caller's arguments are gone.
View scheduledChipRow(const std::vector<std::string>& names, const std::string& selected,
                      const std::function<void(const std::string&)>& onPick)
{
    return HStack({.alignment = VerticalAlignment::center, .spacing = 8},
                  {ForEach(
                      names, [](const std::string& name) { return name; },
                      [selected, onPick](const std::string& name) {
                          return View(TarvikChip{.title = name,
                                                 .isSelected = name == selected,
                                                 .feedback = TarvikFeedback::selection,
                                                 .action = [onPick, name] { onPick(name); }});
                      })});
}

View scheduledHeader(const ViewContext& context)
{
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 4},
                  {Text(TarvikL10n::s("scheduled.title"))
                       .font(Typography::title())
                       .tracking(-0.4)
                       .foregroundColor(themed(context, Colors::textPrimary())),
                   Text(TarvikL10n::s("scheduled.subtitle"))
                       .font(Typography::sectionLabel())
                       .foregroundColor(themed(context, Colors::textSecondary()))
                       .fixedSize(false, true)})
        .frame({.maxWidth = infinity, .alignment = Alignment::leading})
        .padding(Edge::horizontal, 20)
        .padding(Edge::bottom, 16);
}

// The rows' identities as last written: a row is known by its task's id, and a repeated id gets
// its occurrence added, so that two tasks the owner gave one id still stand as two rows. A pause or
// an edit leaves every id where it was: the list keeps the identities it wrote, and the lazy stack
// given that same list again knows its rows without reading their ids.
struct ScheduledRowIdentities {
    // The ids in the order in which `identities` was written from them; the two are replaced
    // together.
    std::vector<tarvik::Uuid> ids;
    // Starts as an empty list and not as a null pointer, because a first call with no tasks finds
    // nothing changed and returns it as it is.
    std::shared_ptr<const std::vector<std::string>> identities = std::make_shared<const std::vector<std::string>>();

    // Gives one identity for each task, in order. Ids A, B, A become "A", "B", "A#1"; the same ids
    // in the same order later give back the very same list object.
    std::shared_ptr<const std::vector<std::string>> of(const TarvikSchedules& tasks)
    {
        // With both ends given, std::equal also compares the lengths, so an added or removed task
        // counts as a change, and so does a new order.
        if (std::equal(ids.begin(), ids.end(), tasks.begin(), tasks.end(),
                       [](const tarvik::Uuid& id, const TarvikSchedule& task) { return id == task.id; }))
            return identities;
        ids.clear();
        std::vector<std::string> written;
        std::unordered_map<tarvik::Uuid, int> seen;
        for (const TarvikSchedule& each : tasks) {
            ids.push_back(each.id);
            std::string rowID = each.id.string();
            // The map starts an unknown id at 0, and the increment returns the count before it:
            // the first occurrence gets no suffix, the second "#1" and the third "#2".
            if (const int earlier = seen[each.id]++; earlier > 0)
                rowID += "#" + std::to_string(earlier);
            written.push_back(std::move(rowID));
        }
        // A new list is made instead of rewriting the old one, since views from an earlier
        // evaluation may still hold that one.
        identities = std::make_shared<const std::vector<std::string>>(std::move(written));
        return identities;
    }
};

// One task's row. It compares by what it shows, so a row whose task did not change keeps its
// evaluated views, their layout and their drawing when the list changes elsewhere (a pause of
// another task). Its actions may then be those of an earlier evaluation: they reach the owner's
// list through its binding and find the task by id when they run, so they act on the list as it
// is then.
struct ScheduledRow {
    // Passed in as a value because body takes no context, and because the comparison has to notice
    // a change between light and dark.
    ColorScheme scheme;
    TarvikSchedule task;
    bool showsHairline;
    std::function<void(const TarvikSchedule&)> toggle;
    Binding<std::optional<TarvikSchedule>> deleteCandidate;

    View body() const;
    // Written out because std::function objects cannot be compared with each other, so a defaulted
    // comparison would not be usable. A new field that affects the drawing has to be added here,
    // or rows would keep showing its old value.
    friend bool operator==(const ScheduledRow& left, const ScheduledRow& right)
    {
        return left.scheme == right.scheme && left.task == right.task && left.showsHairline == right.showsHairline;
    }
};

View ScheduledRow::body() const
{
    const Color primary = Colors::textPrimary().resolved(scheme);
    const Color secondary = Colors::textSecondary().resolved(scheme);
    // The paused text wraps the whole summary, so the destination and the time stay readable while
    // a task is paused.
    const std::string summary = task.isPaused ? TarvikL10n::s("scheduled.paused", {task.summary()}) : task.summary();
    // Both buttons capture copies of the task, so they do not depend on this row object living
    // until the press. The pause button hands its copy to the toggle, which uses it to find the
    // task; the trash button deletes nothing and just sets the candidate that brings up the
    // dialog.
    View row = HStack({.alignment = VerticalAlignment::center, .spacing = 12},
                      {Button([toggle = toggle, task = task] { toggle(task); },
                              SystemImage(task.isPaused ? "play.circle" : "pause.circle")
                                  .font(Font::system(22, Font::Weight::regular))
                                  .foregroundColor(primary)
                                  .frame({.width = 44, .height = 44}))
                           .buttonStyle(TarvikChipButtonStyle{TarvikFeedback::selection})
                           .accessibilityLabel(TarvikL10n::s(task.isPaused ? "scheduled.resume" : "scheduled.pause")),
                       VStack({.alignment = HorizontalAlignment::leading, .spacing = 2},
                              {Text(task.task)
                                   .font(Typography::rowTitle())
                                   .lineLimit(2)
                                   .foregroundColor(task.isPaused ? secondary : primary),
                               Text(summary).font(Typography::rowSubtitle()).lineLimit(1).foregroundColor(secondary)})
                           .frame({.maxWidth = infinity, .alignment = Alignment::leading}),
                       Button([candidate = deleteCandidate, task = task] { candidate.set(task); },
                              SystemImage("trash")
                                  .font(Font::system(16, Font::Weight::regular))
                                  .foregroundColor(secondary)
                                  .frame({.width = 44, .height = 44}))
                           .buttonStyle(TarvikChipButtonStyle{TarvikFeedback::press})
                           .accessibilityLabel(TarvikL10n::s("sidebar.history.delete"))})
                   .padding(Edge::horizontal, 20)
                   .frame({.minHeight = 72});
    // The line starts where the texts start: 20 of padding, 44 for the pause button and 12 of
    // spacing make 76. It is an overlay, so it adds no height and rows with and without it measure
    // the same.
    if (showsHairline)
        row = row.overlay(
            Rectangle().fill(Colors::separator().resolved(scheme)).frame({.height = 1}).padding(Edge::leading, 76),
            Alignment::bottom);
    return row;
}

// The bar over the screen. It compares by what it shows, so a pause or a deletion in the list keeps
// the bar's evaluated views, their layout and their drawing; its buttons go through the screen's
// actions, which each evaluation of the screen refreshes in place.
struct ScheduledTopBar {
    struct Actions {
        std::function<void()> back;
        std::function<void()> compose;
    };
    std::shared_ptr<const Actions> actions;
    bool offersCompose;

    // Compares the pointer to the actions and not the functions behind it, so two bars are equal
    // as long as they are given the same actions object and the same offersCompose.
    friend bool operator==(const ScheduledTopBar&, const ScheduledTopBar&) = default;

    View body() const
    {
        // The closures look up `back` and `compose` when pressed, so a bar kept from an earlier
        // evaluation still runs the current actions. There is no pill, hence the empty action for
        // it.
        return View(TarvikTopBar{
            .pill = TarvikBarPill::none(),
            .rightGlyph = offersCompose ? std::optional<std::string>("calendar.badge.plus") : std::nullopt,
            .overContent = false,
            .leadingGlyph = TarvikIconGlyph::system("xmark"),
            .onMenu = [actions = actions] { actions->back(); },
            .onPill = [] {},
            .onRight = [actions = actions] { actions->compose(); },
        });
    }
};

// Its chip is the way to compose while there are no tasks, since the top bar offers its compose
// button just when the list has some. The two spacers keep the content centred in the height.
View scheduledEmptyState(const ViewContext& context, const std::function<void()>& startComposing)
{
    const Color primary = themed(context, Colors::textPrimary());
    return VStack({.alignment = HorizontalAlignment::center, .spacing = 12},
                  {Spacer(0),
                   SystemImage("clock.arrow.circlepath")
                       .font(Font::system(26, Font::Weight::regular))
                       .foregroundColor(primary)
                       .frame({.width = 56, .height = 56})
                       .background(RoundedRectangle(20).fill(themed(context, Colors::fillOnCanvas()))),
                   Text(TarvikL10n::s("scheduled.empty.title")).font(Typography::rowTitle()).foregroundColor(primary),
                   Text(TarvikL10n::s("scheduled.empty.body"))
                       .font(Typography::sectionLabel())
                       .foregroundColor(themed(context, Colors::textSecondary()))
                       .multilineTextAlignment(TextAlignment::center)
                       .fixedSize(false, true),
                   View(TarvikChip{.title = TarvikL10n::s("scheduled.new"),
                                   .icon = SystemImage("plus"),
                                   .isSelected = true,
                                   .feedback = TarvikFeedback::press,
                                   .action = startComposing})
                       .padding(Edge::top, 4),
                   Spacer(0)})
        .padding(Edge::horizontal, 24)
        .frame({.maxWidth = infinity, .maxHeight = infinity});
}

// Builds the form from the draft and writes each change straight back to it, so nothing has to be
// collected when the task is created. The lists of chats and projects come from the screen and are
// read anew on each evaluation.
View scheduledComposer(const ViewContext& context, const TarvikScheduledScreen& screen, const ScheduledDraft& draft,
                       const std::function<void()>& create)
{
    // The time wheel and all the chips call this, so that using any of them ends the editing of
    // the task text.
    const auto unfocus = [focused = draft.taskFocused] { focused.set(false); };
    const DestinationKind kind = draft.kind.get();
    std::vector<View> items{
        scheduledField(context, "scheduled.field.task",
                       TextField(TarvikL10n::s("scheduled.field.task.placeholder"), draft.task, Axis::vertical)
                           .lineLimit(1, 3)
                           .font(Typography::body())
                           .focused(draft.taskFocused)),
        scheduledField(context, "scheduled.field.time",
                       View(TarvikTimeWheel{draft.hour, draft.minute})
                           .onChange(draft.hour.get(), [unfocus](const int&, const int&) { unfocus(); })
                           .onChange(draft.minute.get(), [unfocus](const int&, const int&) { unfocus(); })),
    };

    std::vector<View> cadences;
    // Each chip takes its identity from the raw string and not from the title, so the identity
    // does not depend on the language.
    for (const Cadence cadence : TarvikScheduleCadence::allCases)
        cadences.push_back(View(TarvikChip{.title = TarvikScheduleCadence::localizedName(cadence),
                                           .isSelected = cadence == draft.cadence.get(),
                                           .feedback = TarvikFeedback::selection,
                                           .action =
                                               [unfocus, chosen = draft.cadence, cadence] {
                                                   unfocus();
                                                   chosen.set(cadence);
                                               }})
                               .id(std::string(TarvikScheduleCadence::rawValue(cadence))));
    cadences.push_back(Spacer(0));
    items.push_back(scheduledField(context, "scheduled.field.cadence",
                                   HStack({.alignment = VerticalAlignment::center, .spacing = 8}, cadences)));

    std::vector<View> kinds;
    for (const DestinationKind each : TarvikScheduleDestination::allCases) {
        // Worked out for each kind beforehand, because a change of kind has to replace the
        // destination too: the name picked before belongs to the other list. Pressing the kind
        // that is already selected also goes back to its first name.
        const std::string first = scheduledDefaultDestination(screen, each);
        kinds.push_back(View(TarvikChip{.title = TarvikScheduleDestination::localizedName(each),
                                        .isSelected = each == kind,
                                        .feedback = TarvikFeedback::selection,
                                        .action =
                                            [unfocus, draft, each, first] {
                                                unfocus();
                                                draft.kind.set(each);
                                                draft.destination.set(first);
                                            }})
                            .id(std::string(TarvikScheduleDestination::rawValue(each))));
    }
    kinds.push_back(Spacer(0));
    items.push_back(scheduledField(context, "scheduled.field.destination",
                                   HStack({.alignment = VerticalAlignment::center, .spacing = 8}, kinds)));

    const std::vector<std::string> names = scheduledDestinationNames(screen, kind);
    const bool isChat = kind == DestinationKind::chat;
    // With no names there is nothing to pick, so a line of text takes the place of the chips.
    // Choosing such a kind has set the destination to an empty string, which keeps the create
    // button disabled.
    if (!names.empty()) {
        const auto pick = [unfocus, destination = draft.destination](const std::string& name) {
            unfocus();
            destination.set(name);
        };
        items.push_back(
            scheduledField(context, isChat ? "scheduled.field.chat" : "scheduled.field.project",
                           ScrollView({.axis = Axis::horizontal, .showsIndicators = false, .clipsContent = false},
                                      scheduledChipRow(names, draft.destination.get(), pick))));
    } else {
        items.push_back(
            Text(TarvikL10n::s(isChat ? "scheduled.destination.empty.chat" : "scheduled.destination.empty.project"))
                .font(Typography::caption())
                .foregroundColor(themed(context, Colors::textSecondary())));
    }

    // Sets both the fading and the disabled state; the fading is needed because the button's
    // colours do not depend on it.
    const bool canCreate = scheduledCanCreate(draft);
    items.push_back(Button(create, Text(TarvikL10n::s("scheduled.create"))
                                       .font(Typography::rowTitle())
                                       .foregroundColor(themed(context, Colors::textInverse()))
                                       .frame({.height = 52, .maxWidth = infinity})
                                       .background(Capsule().fill(themed(context, Colors::inverse())))
                                       .opacity(canCreate ? 1 : 0.4))
                        .buttonStyle(TarvikChipButtonStyle{TarvikFeedback::commit})
                        .id("scheduled.create")
                        .disabled(!canCreate)
                        .padding(Edge::top, 8));

    // Puts the focus in the task field when the form appears, so typing can begin at once.
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 16}, std::move(items))
        .padding(EdgeInsets{.top = 8, .leading = 20, .bottom = 32, .trailing = 20})
        .onAppear([focused = draft.taskFocused] { focused.set(true); });
}

// Pauses a running task, or runs a paused one again.
std::function<void(const TarvikSchedule&)> scheduledPauseToggle(const Binding<TarvikSchedules>& list)
{
    // Looks the task up by id in the list as it is now, because the copy from the row may be
    // older. It flips the flag found in the list and not the one in the copy, and a task that is
    // gone leaves the list unset.
    return [list](const TarvikSchedule& task) {
        TarvikSchedules changed = list.get();
        const auto found = std::find_if(changed.begin(), changed.end(),
                                        [&task](const TarvikSchedule& each) { return each.id == task.id; });
        if (found == changed.end())
            return;
        // Taken before the change: it copies the tasks, and `found` points into the shared ones.
        const auto index = std::size_t(found - changed.begin());
        TarvikSchedule& flipped = changed.edit()[index];
        flipped.isPaused = !flipped.isPaused;
        list.set(std::move(changed));
    };
}

// Deletes the task the dialog was shown for, and clears the candidate.
std::function<void()> scheduledDeletion(std::optional<TarvikSchedule> doomed,
                                        Binding<std::optional<TarvikSchedule>> candidate, Binding<TarvikSchedules> list)
{
    // Without a doomed task nothing is touched. Otherwise the deletion goes by id, so it works
    // even if the task was edited or moved after the dialog came up.
    return [doomed, candidate, list] {
        if (!doomed)
            return;
        TarvikSchedules kept = list.get();
        std::erase_if(kept.edit(), [&doomed](const TarvikSchedule& t) { return t.id == doomed->id; });
        list.set(std::move(kept));
        candidate.set(std::nullopt);
    };
}

} // namespace

View TarvikScheduledScreen::body(ViewContext& context) const
{
    // The strings are the keys under which the values are kept between evaluations, so renaming
    // one starts that value from its default. A new draft begins at 09:00, daily, with a project
    // as its destination.
    const ScheduledDraft draft{
        context.state<bool>("composing", false),
        context.state<std::string>("draftTask"),
        context.state<DestinationKind>("draftKind", DestinationKind::project),
        context.state<std::string>("draftDestination"),
        context.state<Cadence>("draftCadence", Cadence::daily),
        context.state<int>("draftHour", 9),
        context.state<int>("draftMinute", 0),
        context.state<std::optional<TarvikSchedule>>("deleteCandidate", std::nullopt),
        context.state<bool>("taskFocused", false),
    };
    // Shares the owner's storage: reading the list copies no task.
    const TarvikSchedules tasks = schedules.get();
    const auto list = schedules;
    // Chats come first only when there is no project and at least one chat. With both lists empty
    // it stays with projects, and the destination is then an empty string.
    const DestinationKind startKind = projects.empty() && !chats.empty() ? DestinationKind::chat
                                                                         : DestinationKind::project;
    const std::string startDestination = scheduledDefaultDestination(*this, startKind);

    // Resets the whole draft before showing the sheet, so what was left from an abandoned one does
    // not come back. The flag is set last, so the form opens on the fresh values.
    const auto startComposing = [draft, startKind, startDestination] {
        draft.task.set(std::string());
        draft.kind.set(startKind);
        draft.destination.set(startDestination);
        draft.cadence.set(Cadence::daily);
        draft.hour.set(9);
        draft.minute.set(0);
        draft.composing.set(true);
    };
    // Tests the draft again, so the rule holds however the action is reached. The task text is
    // stored trimmed and the destination as it was picked; the new task starts unpaused and
    // without a last run. The owner's list is read at this moment, so changes made while the sheet
    // was open are kept.
    const auto create = [draft, list] {
        if (!scheduledCanCreate(draft))
            return;
        TarvikSchedules changed = list.get();
        changed.push_back(TarvikSchedule(tarvik::Uuid::random(),
                                         std::string(tarvik::text::trimmingSpacesAndTabs(draft.task.get())),
                                         draft.kind.get(), draft.destination.get(), draft.cadence.get(),
                                         draft.hour.get(), draft.minute.get(), false, std::nullopt));
        list.set(std::move(changed));
        draft.composing.set(false);
    };
    const auto toggle = scheduledPauseToggle(list);

    std::vector<View> column{View(ScheduledTopBar{
        context.latest("barActions", ScheduledTopBar::Actions{onBack, startComposing}), !tasks.empty()})};
    if (tasks.empty()) {
        column.push_back(scheduledEmptyState(context, startComposing));
    } else {
        const auto candidate = draft.deleteCandidate;
        const ColorScheme scheme = context.env<ColorSchemeKey>();
        // The state holds a pointer, so the identities can be updated during an evaluation without
        // setting the state. The object has to survive from one evaluation to the next, or there
        // would be no earlier list to hand back.
        const auto rowIDs =
            context.state<std::shared_ptr<ScheduledRowIdentities>>("rowIDs", std::make_shared<ScheduledRowIdentities>())
                .get()
                ->of(tasks);
        column.push_back(ScrollView(
            {.axis = Axis::vertical, .showsIndicators = true},
            LazyVStack(
                {.spacing = 0},
                {scheduledHeader(context),
                 ForEachIndexed(
                     rowIDs,
                     [scheme, tasks, toggle, candidate](std::size_t index) {
                         // The builder captures `tasks` by value, so an index still fits the
                         // identities written from that list even if the owner's list changes
                         // before a row is built. With three tasks, rows 0 and 1 get a hairline
                         // and row 2, the last, gets none.
                         return View(ScheduledRow{scheme, tasks[index], index + 1 < tasks.size(), toggle, candidate});
                     })})
                .padding(EdgeInsets{.top = 8, .bottom = 48})));
    }

    const auto candidate = draft.deleteCandidate;
    // Presents the candidate as the yes-or-no value that the dialog needs. Setting it to true does
    // nothing, since there would be no task to ask about; setting it to false drops the candidate.
    const Binding<bool> confirming([candidate] { return candidate.get().has_value(); },
                                   [candidate](bool shown) {
                                       if (!shown)
                                           candidate.set(std::nullopt);
                                   });
    const std::string remove = TarvikL10n::s("sidebar.history.delete");
    // The dialog clears its presentation, and with it the candidate, before the chosen action runs:
    // the action takes the candidate this evaluation showed.
    const std::optional<TarvikSchedule> doomed = candidate.get();
    const View page = VStack({.alignment = HorizontalAlignment::center, .spacing = 0}, std::move(column))
                          .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::top})
                          .background(View(themed(context, Colors::canvas())).ignoresSafeArea())
                          .confirmationDialog(
                              TarvikL10n::s("scheduled.delete.confirm"), confirming,
                              {AlertButton{remove, ButtonRole::destructive, scheduledDeletion(doomed, candidate, list)},
                               AlertButton{TarvikL10n::s("common.cancel"), ButtonRole::cancel,
                                           [candidate] { candidate.set(std::nullopt); }}},
                              {}, Visibility::visible);
    // The form is attached to the page and shown while `composing` is true. It is described on
    // each evaluation, so it follows changes to the draft and to the owner's chats and projects.
    return tarvikSheet(page, draft.composing, TarvikL10n::s("scheduled.new"), PresentationDetent::large(),
                       scheduledComposer(context, *this, draft, create));
}
