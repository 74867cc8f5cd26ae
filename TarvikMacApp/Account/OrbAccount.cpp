/*
 * Builds the account panel from the central model: a header with the person, a usage block with
 * the balance bar, and a list of entries. The small helpers at the top draw the divider, the rows
 * and the bar, while the member functions work out the texts and numbers that body places. Nothing
 * is cached, so each evaluation reads the wallet, settings and sign-in stage afresh. Entries act
 * by setting a flag on the model or signing out, and then dismiss the panel.
 */
#include "TarvikMacApp/Account/OrbAccount.hpp"

#include "TarvikMacApp/Account/OrbAvatarWell.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikMacApp/OrbTheme/OrbRowParts.hpp"
#include "TarvikMacApp/OrbTheme/OrbSidebarRow.hpp"
#include "TarvikViews/GeometryReader.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>

using namespace tarvik::views;

namespace {

// Seven days of 86400 seconds, the window for counting unpriced runs.
constexpr double accountWeekSeconds = 604800;
// The least width of the filled part, so a sliver stays visible even at a fraction of 0.
constexpr double accountBarMinimum = 3;

View accountDivider()
{
    return Rectangle()
        .fill(Dad::hairline)
        .frame({.maxWidth = infinity})
        .frame({.height = 1})
        .padding(Edge::vertical, 6);
}

// Gives every entry the same plain look: an icon in front, no subtitle, no chevron and never
// selected, since these rows start an action rather than mark a place.
View accountEntry(const std::string& title, const std::string& symbol, std::function<void()> action)
{
    return View(OrbSidebarRow{.leading = View(OrbRowIcon{symbol}),
                              .title = title,
                              .subtitle = std::nullopt,
                              .selected = false,
                              .indent = 0,
                              .chevron = std::nullopt,
                              .leadingWidth = 15,
                              .height = std::nullopt,
                              .trailing = EmptyView(),
                              .action = std::move(action)})
        .foregroundColor(Dad::inkSecondary);
}

// Lays the filled capsule over the full-width track from the leading edge. In a bar 200 wide, a
// fraction of 0.25 fills 50, while 0.01 would give 2 and is raised to the minimum of 3.
View accountBalanceBar(double fraction)
{
    // The width is known only at layout time, hence the geometry reader; the fraction is captured
    // by value because the closure may run after this function has returned.
    return GeometryReader([fraction](const GeometryProxy& proxy) {
               return ZStack({.alignment = Alignment::leading},
                             {Capsule().fill(Dad::fill),
                              Capsule()
                                  .fill(Dad::action)
                                  .frame({.width = std::max(proxy.size.width * fraction, accountBarMinimum)})});
           })
        .frame({.height = 5});
}

} // namespace

std::string TarvikOrbAccountMenu::name() const
{
    const std::string& displayName = model->library.get().settings.displayName;
    return displayName.empty() ? "Your account" : displayName;
}

double TarvikOrbAccountMenu::fraction() const
{
    // A balance not read yet counts as 0, so the bar shows its minimum until the wallet knows
    // more.
    const double balance = static_cast<double>(model->wallet.balance().value_or(0));
    const double total = balance + static_cast<double>(model->wallet.spentThisWeek());
    // Covers a new account with neither balance nor spend, and keeps the division below from
    // dividing by zero.
    if (total <= 0)
        return 0;
    // A balance of 30 with 10 spent gives 30 / 40 = 0.75. The clamp matters when a figure is
    // negative: -5 with 10 spent gives -1, which becomes 0.
    return std::clamp(balance / total, 0.0, 1.0);
}

std::string TarvikOrbAccountMenu::balanceLine() const
{
    const auto& balance = model->wallet.balance();
    // An unknown balance is told apart from a balance of 0, which reads "0 credits left".
    if (!balance)
        return "Reading your account…";
    return std::to_string(*balance) + (*balance == 1 ? " credit" : " credits") + " left";
}

std::int64_t TarvikOrbAccountMenu::unreported() const
{
    // The window slides with the clock and is not a calendar week; a spend made exactly seven days
    // ago still counts.
    const tarvik::Date weekAgo = clock->now().adding(-accountWeekSeconds);
    const auto& spends = model->library.get().settings.ledger.spends;
    return std::count_if(spends.begin(), spends.end(),
                         [&](const TarvikSpend& spend) { return spend.at >= weekAgo && !spend.reported; });
}

View TarvikOrbAccountMenu::body(ViewContext&) const
{
    // The actions capture the model pointer and a copy of the callback instead of this, so they do
    // not depend on this short-lived view value. The model itself must outlive them.
    TarvikMacModel* target = model;
    const auto dismiss = onDismiss;
    // Every entry changes the central model first, then closes the popover.
    const auto opening = [target, dismiss](tarvik::views::Tracked<bool> TarvikMacModel::*flag) {
        return [target, dismiss, flag] {
            (target->*flag) = true;
            dismiss();
        };
    };

    const TarvikOrbAuth::Stage& stage = model->auth.stage();
    // The stage's text is shown only in the signed-in stage; in any other stage the header says
    // "Not signed in".
    const bool signedIn = stage.kind == TarvikOrbAuth::Stage::Kind::signedIn;
    // The avatar gets name() too, so without a picture or display name its initials come from
    // "Your account".
    View header = HStack({.alignment = VerticalAlignment::center, .spacing = 10},
                         {View(TarvikOrbAvatarWell{model->library.get().settings.avatarPath, name(), 34}),
                          VStack({.alignment = HorizontalAlignment::leading, .spacing = 1},
                                 {Text(name()).font(Font::system(13, Font::Weight::semibold)).foregroundColor(Dad::ink),
                                  Text(signedIn ? stage.text : "Not signed in")
                                      .font(Dad::Font::caption)
                                      .foregroundColor(Dad::inkTertiary)
                                      .lineLimit(1)}),
                          Spacer(0)})
                      .padding(EdgeInsets{.top = 4, .leading = 6, .bottom = 0, .trailing = 6});

    const std::int64_t spent = model->wallet.spentThisWeek();
    // A wallet failure takes the place of the balance line, in a slightly stronger colour, while
    // the bar still shows whatever balance is known.
    const auto& lastError = model->wallet.lastError();
    std::vector<View> usage{
        HStack({Text("This week").font(Dad::Font::caption).foregroundColor(Dad::inkTertiary), Spacer(),
                Text(spent == 0 ? "nothing yet" : std::to_string(spent) + " credits")
                    .font(Dad::Font::mono)
                    .foregroundColor(Dad::inkSecondary)}),
        accountBalanceBar(fraction()),
        HStack({Text(lastError ? *lastError : balanceLine())
                    .font(Dad::Font::caption)
                    .foregroundColor(lastError ? Dad::inkSecondary : Dad::inkTertiary)
                    .lineLimit(2)
                    .fixedSize(false, true),
                Spacer(4)})
            .padding(Edge::top, 2)};
    // The note is left out altogether at zero; one run reads "1 run" and three read "3 runs".
    if (const std::int64_t runs = unreported(); runs >= 1)
        usage.push_back(Text(std::to_string(runs) + " run" + (runs == 1 ? "" : "s") + " the provider did not price")
                            .font(Font::system(10))
                            .foregroundColor(Dad::inkTertiary));

    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 0},
                  {header, accountDivider(),
                   VStack({.alignment = HorizontalAlignment::leading, .spacing = 6}, std::move(usage))
                       .padding(Edge::horizontal, 6),
                   accountDivider(),
                   accountEntry("Profile", "person.crop.circle", opening(&TarvikMacModel::showsProfile)),
                   accountEntry("Usage", "chart.bar", opening(&TarvikMacModel::showsUsage)),
                   accountEntry("Desktop companion", "pawprint", opening(&TarvikMacModel::showsPet)),
                   accountEntry("Connectors", "puzzlepiece.extension", opening(&TarvikMacModel::showsConnectors)),
                   accountEntry("Pair a phone", "iphone", opening(&TarvikMacModel::showsPairing)), accountDivider(),
                   accountEntry("Sign out", "rectangle.portrait.and.arrow.right",
                                [target, dismiss] {
                                    // Signing out acts on the model directly and raises no sheet
                                    // flag, so it does not go through opening.
                                    target->auth.signOut();
                                    dismiss();
                                })})
        .padding(8)
        .frame({.width = 268});
}
