/*
 * Turns a flat list of versions into rail rows and draws them in a sheet. Ids and parent links are
 * first resolved into the line that ends at the current version, then versions built off that line
 * are slotted in below their parents and a long middle is folded. The drawing step adds whether
 * the rail runs on below each row, and the body picks a version row or a fold row accordingly.
 * Nothing is cached, so a changed list takes effect at the next drawing. A tap hands a copy of the
 * row's version to the owner's callback.
 */
#include "TarvikUI/Versions/VersionsSheet.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/ProjectIcon.hpp"
#include "TarvikUI/DesignSystem/RowButtonStyle.hpp"
#include "TarvikUI/DesignSystem/Sheet.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Canvas.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <cstdlib>
#include <deque>
#include <limits>
#include <unordered_map>
#include <unordered_set>

using namespace tarvik::views;

namespace {

using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

// The row lays out a box of 20 by 34, while the glyph is drawn 34 + 12 = 46 high. Changing the box
// height also moves the ring and the elbow, whose centre is half of it.
constexpr double railBoxWidth = 20;
constexpr double railBoxHeight = 34;
constexpr double railReach = 12;

// The rail beside a version: a ring on the line, an elbow on a branch, and the line on to the next
// row unless this is the last one. It reaches past its box towards the next row, so it is drawn on
// a canvas that hangs below the box the row lays out.
View railGlyph(Color color, bool isBranch, bool railContinues)
{
    const View rail = Canvas([color, isBranch, railContinues](GraphicsContext& graphics, Size size) {
                          const double cx = size.width / 2;
                          // Taken from the box and not from the canvas size: half the box is 17,
                          // whereas half of the 46 high canvas would put the ring at 23, too low
                          // for the row.
                          const double cy = railBoxHeight / 2;
                          const StrokeStyle stroke{.lineWidth = 1.5,
                                                   .lineCap = LineCap::round,
                                                   .lineJoin = LineJoin::miter,
                                                   .miterLimit = 10};
                          // With a width of 20, cx is 10: the elbow comes down at x = 2 from the
                          // top edge to y = 17, then runs right to x = 14.
                          if (isBranch) {
                              Path elbow;
                              elbow.moveTo({cx - 8, 0});
                              elbow.lineTo({cx - 8, cy});
                              elbow.lineTo({cx + 4, cy});
                              graphics.stroke(elbow, color, stroke);
                          } else {
                              graphics.stroke(Path::ellipse({cx - 3.5, cy - 3.5, 7, 7}), color, stroke);
                          }
                          if (railContinues) {
                              // The line goes on below the shape it belongs to: at x = 2 under an
                              // elbow, at x = 10 under a ring. It ends at 46, which is 12 past the
                              // box.
                              const double x = isBranch ? cx - 8 : cx;
                              Path line;
                              line.moveTo({x, cy});
                              line.lineTo({x, railBoxHeight + railReach});
                              graphics.stroke(line, color, stroke);
                          }
                      }).frame({.width = railBoxWidth, .height = railBoxHeight + railReach});
    // The clear box alone sets the size in the row. The taller rail is an overlay pinned to the
    // top, so its extra 12 hang out below without making the row higher.
    return View(Color::clear)
        .frame({.width = railBoxWidth, .height = railBoxHeight})
        .overlay(rail, Alignment::top)
        .accessibilityHidden();
}

View nowPill(const ViewContext& context)
{
    return Text(TarvikL10n::s("versions.node.current"))
        .font(Typography::caption())
        .foregroundColor(tarvik::themed(context, Colors::textInverse()))
        .padding(EdgeInsets{.top = 2, .leading = 8, .bottom = 2, .trailing = 8})
        .background(Capsule().fill(tarvik::themed(context, Colors::inverse())));
}

View collapsedRow(const ViewContext& context, std::size_t count)
{
    // The bar is 18 high and starts out flush with the bottom of the 7 high dot; moved down by 6,
    // it sticks out 5 above the dot and 6 below it. The outer frame gives the dot the same column
    // width as the rail glyphs.
    const View railDot = Circle()
                             .fill(tarvik::themed(context, Colors::textPrimary()))
                             .frame({.width = 7, .height = 7})
                             .overlay(Rectangle()
                                          .fill(tarvik::themed(context, Colors::border()))
                                          .frame({.width = 1.5, .height = 18})
                                          .offset(0, 6),
                                      Alignment::bottom)
                             .frame({.width = railBoxWidth});
    // Composed for the application's own string table, which has no entry for it here.
    const std::string label = TarvikL10n::format("+%lld", {static_cast<long long>(count)}, TarvikL10n::currentLocale());
    return HStack({.alignment = VerticalAlignment::center, .spacing = 12},
                  {railDot,
                   Text(label)
                       .font(Typography::caption())
                       .foregroundColor(tarvik::themed(context, Colors::textSecondary())),
                   Spacer()})
        .padding(EdgeInsets{.top = 4, .bottom = 4});
}

std::int64_t iconSeed(const std::string& message)
{
    // Seeding from the message gives versions with equal messages the same icon. The hash is
    // unsigned, so one with its top bit set turns negative in this cast, hence the absolute value
    // below.
    const auto hash = static_cast<std::int64_t>(std::hash<std::string>{}(message));
    // The most negative hash has no positive twin; the icon reads the seed's magnitude either way.
    return hash == std::numeric_limits<std::int64_t>::min() ? hash : std::llabs(hash);
}

} // namespace

std::string TarvikVersionsSheet::Row::id() const
{
    // A list has at most one fold row, so the count is enough to tell it from the version rows.
    // The id changes when the number of folded versions does.
    if (!version)
        return "collapsed-" + std::to_string(collapsedCount);
    return version->id.string();
}

std::vector<TarvikVersionsSheet::Row> TarvikVersionsSheet::rows(const std::vector<TarvikVersion>& versions)
{
    if (versions.empty())
        return {};
    // emplace leaves an existing entry alone, so an id listed twice maps to its first position.
    // The steps below rely on that to ignore later listings.
    std::unordered_map<tarvik::Uuid, std::size_t> index;
    for (std::size_t at = 0; at < versions.size(); ++at)
        index.emplace(versions[at].id, at);
    // Without a version marked current, the last one listed stands in for it; with several marked,
    // the first one wins.
    std::size_t current = versions.size() - 1;
    for (std::size_t at = 0; at < versions.size(); ++at)
        if (versions[at].isCurrent) {
            current = at;
            break;
        }
    // The version found may be a repeated listing, so it is swapped for the first listing of the
    // same id.
    current = index.at(versions[current].id);

    // The visited ids end a walk whose parent links come round again.
    std::deque<std::size_t> line{current};
    std::unordered_set<tarvik::Uuid> onLine{versions[current].id};
    // Walks from the current version back through its parents, adding each at the front so the
    // line reads oldest first. For the sample fork it starts at index 4 and goes to 2, 1 and 0,
    // giving 0, 1, 2, 4; index 3 is left over as a branch.
    while (const auto& parent = versions[line.front()].parentID) {
        const auto found = index.find(*parent);
        // A parent that isn't in the list ends the line too, as happens when the history has
        // dropped its oldest versions. The lookup comes first, so an id enters onLine only if it
        // also gets a place on the line.
        if (found == index.end() || !onLine.insert(*parent).second)
            break;
        line.push_front(found->second);
    }

    std::unordered_map<tarvik::Uuid, std::vector<std::size_t>> branches;
    for (std::size_t at = 0; at < versions.size(); ++at) {
        const TarvikVersion& version = versions[at];
        // A branch must be the first listing of its id, be off the line and have a parent. The
        // groups keep the list's order, which becomes the order of the rows under one parent.
        if (index.at(version.id) == at && !onLine.contains(version.id) && version.parentID)
            branches[*version.parentID].push_back(at);
    }

    std::vector<Row> made;
    // Rows are large (each carries its version); one allocation holds them all.
    made.reserve(versions.size() + 1);
    const std::size_t length = line.size();
    const bool folded = length >= foldedLineLength;
    for (std::size_t position = 0; position < length; ++position) {
        // Positions 2 to length - 3 are hidden. With a length of 8 that is 2, 3, 4 and 5, so rows
        // 0, 1, 6 and 7 stay and the fold counts 8 - 4 = 4. At the minimum length of 5, only
        // position 2 is hidden.
        if (folded && position >= 2 && position + 3 <= length) {
            // The fold row is added once, at the first hidden position, which puts it between the
            // two kept ends. The continue also passes over the branches of a hidden version, and
            // the count covers the line alone.
            if (position == 2)
                made.push_back({std::nullopt, length - 4, false, std::nullopt});
            continue;
        }
        const TarvikVersion& onTheLine = versions[line[position]];
        made.push_back({onTheLine, 0, false, std::nullopt});
        // Branches follow their parent's row directly and carry its name, which the subtitle and
        // the spoken label use to tell them from versions on the line.
        if (const auto found = branches.find(onTheLine.id); found != branches.end())
            for (const std::size_t branch : found->second)
                made.push_back({versions[branch], 0, true, onTheLine.name});
    }
    return made;
}

std::string TarvikVersionsSheet::subtitle(const TarvikVersion& version, const std::optional<std::string>& parentName)
{
    // A branch names its parent here in place of the time, which the row's title line shows in
    // either case.
    if (parentName)
        return TarvikL10n::s("versions.node.branch", {version.message, *parentName});
    return version.message + " · " + version.time;
}

std::string TarvikVersionsSheet::accessibilityLabel(const TarvikVersion& version,
                                                    const std::optional<std::string>& parentName)
{
    if (parentName)
        return version.name + ", " + version.message + ", branch from " + *parentName;
    return version.name + ", " + version.message + ", " + version.time;
}

View TarvikVersionsSheet::nodeRow(ViewContext& context, const Row& row, bool railContinues) const
{
    // The row must hold a version, as it is read without a check; body sends fold rows to
    // collapsedRow instead.
    const TarvikVersion& version = *row.version;
    std::vector<View> titleLine{Text(version.name)
                                    .font(Typography::rowTitle())
                                    .foregroundColor(tarvik::themed(context, Colors::textPrimary()))};
    if (version.isCurrent)
        titleLine.push_back(nowPill(context));
    titleLine.push_back(Spacer());
    titleLine.push_back(Text(version.time)
                            .font(Typography::caption())
                            .foregroundColor(tarvik::themed(context, Colors::textSecondary())));
    const View icon = View(ProjectIcon{iconSeed(version.message), 44})
                          .frame({.width = 34, .height = 34})
                          .clipShape(RoundedRectangle(8))
                          .overlay(RoundedRectangle(8).stroke(tarvik::themed(context, Colors::border()), 1));
    const View label =
        HStack({.alignment = VerticalAlignment::top, .spacing = 12},
               {railGlyph(tarvik::themed(context, Colors::border()), row.isBranch, railContinues), icon,
                VStack({.alignment = HorizontalAlignment::leading, .spacing = 2},
                       {HStack({.alignment = VerticalAlignment::center, .spacing = 8}, std::move(titleLine)),
                        Text(subtitle(version, row.parentName))
                            .font(Typography::rowQualifier())
                            .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                            .lineLimit(2)})})
            .padding(EdgeInsets{.top = 8, .bottom = 8})
            .contentShape(Rectangle());
    // The action captures copies of the callback and the version. The row belongs to a local in
    // body and is gone by the time of a tap.
    const auto run = onRun;
    return Button([run, version] { run(version); }, label)
        .buttonStyle(TarvikRowButtonStyle{
            .isDisabled = false, .showsPressedBackground = true, .feedback = TarvikFeedback::press})
        .accessibilityLabel(accessibilityLabel(version, row.parentName));
}

TarvikVersionsSheet::Drawing TarvikVersionsSheet::drawing(const std::vector<TarvikVersion>& versions)
{
    Drawing drawn{rows(versions), {}};
    drawn.railContinues.resize(drawn.rows.size(), true);
    // Calling back() on an empty vector is undefined, and an empty history gives no rows.
    if (!drawn.railContinues.empty())
        drawn.railContinues.back() = false;
    return drawn;
}

View TarvikVersionsSheet::body(ViewContext& context) const
{
    const Drawing drawn = drawing(versions);
    std::vector<View> entries;
    entries.reserve(drawn.rows.size() + 1);
    for (std::size_t at = 0; at < drawn.rows.size(); ++at) {
        const Row& row = drawn.rows[at];
        const View entry = row.version ? nodeRow(context, row, drawn.railContinues[at])
                                       : collapsedRow(context, row.collapsedCount);
        // The id is tied to the version and not to the position, so a row keeps its identity when
        // others are added above it.
        entries.push_back(entry.id(row.id()));
    }
    entries.push_back(Text(TarvikL10n::s("versions.hint"))
                          .font(Typography::caption())
                          .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                          .frame({.maxWidth = infinity, .alignment = Alignment::leading})
                          .padding(EdgeInsets{.top = 16})
                          .id("versions.hint"));
    const View content = VStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, std::move(entries))
                             .padding(EdgeInsets{.leading = 20, .bottom = 24, .trailing = 20});
    return View(TarvikSheet{TarvikL10n::s("versions.title"), TarvikSheetLeading::close, onDismiss, std::nullopt,
                            EmptyView(), content})
        .presentationDetents({PresentationDetent::medium()})
        .presentationCornerRadius(TarvikTokens::Radii::sheet)
        .presentationDragIndicator(Visibility::hidden);
}
