/*
 * Carries out three account checks and turns what they find into printed lines. One sends a
 * sign-in code and polls the sign-in's stage by timer; the other two first obtain an access token,
 * and the credits check then makes two blocking table reads on a worker. The functions that build
 * lines take plain values and return strings, so they need neither a session nor a network. Each
 * probe prints its report before it calls `end`, because that call finishes the process.
 */
#include "TarvikMacApp/Diagnostics/AccountProbes.hpp"

#include "TarvikMacApp/Diagnostics/MacScenario.hpp"

#include "TarvikPlatform/Base64.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/RequestLimits.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Supabase/SupabaseConfig.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>

namespace TarvikMacAccountProbes {

namespace {

using tarvik::json::Value;
using Job = tarvik::WorkHandoff::Job;

void printLines(const std::vector<std::string>& lines)
{
    // Lines may carry text from a server or a token, so each goes through `terminalText` before it
    // reaches the terminal.
    for (const auto& line : lines)
        std::printf("%s\n", tarvik::text::terminalText(line, tarvik::text::LineBreaks::kept).c_str());
    // The process may end right after a report, and output sent to a pipe or file is buffered, so
    // it is pushed out here.
    std::fflush(stdout);
}

// A claim or column as the report writes it: text as it is, anything else as JSON.
std::string plainText(const Value& value)
{
    return value.is_string() ? value.get<std::string>() : tarvik::json::dump(value);
}

std::int64_t integerOrZero(const Value& row, const char* key)
{
    // A row that is not an object, a missing key and a value of another type all count as 0. A
    // fraction such as 3.5 or a quoted "12" is therefore 0 too, not rounded or parsed.
    if (!row.is_object() || !row.contains(key))
        return 0;
    const Value& value = row.at(key);
    return value.is_number_integer() ? value.get<std::int64_t>() : 0;
}

std::string textOr(const Value& row, const char* key, const std::string& fallback)
{
    // A null or a number gives the fallback just as a missing key does, but an empty string is a
    // string and is returned as it is.
    if (!row.is_object() || !row.contains(key) || !row.at(key).is_string())
        return fallback;
    return row.at(key).get<std::string>();
}

void whenStageSettles(const Context& context, std::function<void()> then)
{
    // A stage that has already settled runs `then` at once, within this call. Otherwise the stage
    // is looked at again every 50 ms, so one that settles after 120 ms is noticed at about 150.
    if (context.auth.stage().kind != TarvikOrbAuth::Stage::Kind::working)
        return then();
    // The timer is stored in the owner's `wait`, which keeps it beyond this call. The closure
    // copies the context, but the references inside it still point at the owner's objects, which
    // must outlive the wait.
    context.wait = tarvik::MainQueue::shared().after(std::chrono::milliseconds(50),
                                                     [context, then] { whenStageSettles(context, then); });
}

} // namespace

std::string stageLine(const TarvikOrbAuth::Stage& stage)
{
    using Kind = TarvikOrbAuth::Stage::Kind;
    switch (stage.kind) {
    case Kind::sent: return "stage: sent(email: \"" + stage.text + "\")";
    case Kind::signedIn: return "stage: signedIn(email: \"" + stage.text + "\")";
    case Kind::failed: return "stage: failed(\"" + stage.text + "\")";
    case Kind::signedOut: return "stage: signedOut";
    case Kind::working: return "stage: working";
    }
    // Reached only by a value that matches none of the enumerators. With no default case above, a
    // compiler can warn when a new stage is left out.
    return "stage: ?";
}

std::vector<std::string> claimLines(std::string_view token)
{
    // Splits the token at its dots and skips empty pieces. For "aa.bbb.c" the starts are 0, 3 and
    // 7, giving "aa", "bbb" and "c"; the next start, 9, is past the size of 8 and ends the loop.
    // The pieces are views into `token`, so nothing is copied yet.
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0; start <= token.size();) {
        const std::size_t dot = std::min(token.find('.', start), token.size());
        if (dot > start)
            pieces.push_back(token.substr(start, dot - start));
        start = dot + 1;
    }
    if (pieces.size() < 2)
        return {};
    // The second piece holds the claims in the URL form of base64, without padding. It is brought
    // to the standard form first: a length of 6 gains two "=" signs, a length of 8 none, then "-"
    // becomes "+" and "_" becomes "/".
    std::string claims(pieces[1]);
    while (claims.size() % 4 != 0)
        claims += '=';
    std::replace(claims.begin(), claims.end(), '-', '+');
    std::replace(claims.begin(), claims.end(), '_', '/');
    const auto bytes = tarvik::base64Decode(claims);
    if (!bytes)
        return {};
    const auto object = tarvik::json::parseOrNothing(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!object || !object->is_object())
        return {};
    // A claim that is absent shows as "?", so a readable token always gives two lines.
    const auto claim = [&](const char* name) { return object->contains(name) ? plainText(object->at(name)) : "?"; };
    return {"sub: " + claim("sub"), "email: " + claim("email")};
}

std::vector<std::string> balanceLines(const std::vector<Value>& wallets)
{
    std::vector<std::string> lines;
    for (const Value& row : wallets) {
        // Credits of 120 and topups of 30 print as "balance: 150 (allowance 120, bought 30)". A
        // field that is missing or not a whole number counts as 0 in the total.
        const std::int64_t credits = integerOrZero(row, "credits");
        const std::int64_t topups = integerOrZero(row, "topups");
        lines.push_back("balance: " + std::to_string(credits + topups) + " (allowance " + std::to_string(credits) +
                        ", bought " + std::to_string(topups) + ")");
    }
    return lines;
}

std::vector<std::string> entryLines(const std::vector<Value>& entries)
{
    struct Group {
        std::string key;
        std::int64_t count = 0;
        std::int64_t sum = 0;
    };
    // In the order their newest entry came, which a stable sort keeps for equal sums.
    std::vector<Group> groups;
    for (const Value& entry : entries) {
        // Entries are grouped by this exact text, so entries without a model share one group per
        // reason.
        const std::string key = textOr(entry, "reason", "?") + " \u00b7 " + textOr(entry, "model", "\u2014");
        auto found = std::find_if(groups.begin(), groups.end(), [&](const Group& group) { return group.key == key; });
        // Inserting may move the vector's storage, so `found` is taken anew from the insertion
        // before it is used.
        if (found == groups.end())
            found = groups.insert(groups.end(), Group{key});
        found->count += 1;
        found->sum += integerOrZero(entry, "delta");
    }
    // Spending has negative sums, so ascending order puts the largest spending first: 100, -5 and
    // -40 come out as -40, -5, 100.
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.sum < b.sum; });
    std::vector<std::string> lines{"entries: " + std::to_string(entries.size())};
    for (const Group& group : groups)
        lines.push_back("  " + std::to_string(group.sum) + "  \u00d7" + std::to_string(group.count) + "  " + group.key);
    return lines;
}

TableRead readTable(tarvik::http::Client& client, const std::string& pathAndQuery, const std::string& key,
                    const std::string& token)
{
    tarvik::http::Response answer;
    try {
        answer = client.send({.method = "GET",
                              .url = TarvikSupabaseConfig::projectURL() + pathAndQuery,
                              .headers = {{"apikey", key}, {"Authorization", "Bearer " + token}},
                              .timeout = std::chrono::seconds(60)});
    } catch (const tarvik::http::Error&) {
        // No refusal line is set here, so a failed connection looks the same to the caller as an
        // empty table.
        return {};
    }
    // The shape of the body decides, not the status: an array made up of objects is taken as rows,
    // and an empty array is a valid answer with none. Anything else, including an array with one
    // stray value, falls through to the refusal line.
    if (const auto body = tarvik::json::parseOrNothing(answer.body); body && body->is_array()) {
        if (std::all_of(body->begin(), body->end(), [](const Value& row) { return row.is_object(); }))
            return {std::vector<Value>(body->begin(), body->end()), std::nullopt};
    }
    // At most 300 bytes of the body are quoted. If they are not valid UTF-8, which a cut inside a
    // character can cause, the text is dropped and the path and status remain.
    const std::string_view head = std::string_view(answer.body).substr(0, 300);
    return {{},
            "  " + pathAndQuery + " HTTP " + std::to_string(answer.status) + ": " +
                (tarvik::text::isValidUtf8(head) ? std::string(head) : std::string())};
}

void authProbe(const Context& context, const std::string& email)
{
    // The stage is first looked at as soon as this returns, so the wait depends on the stage being
    // `working` by then.
    context.auth.sendCode(email);
    whenStageSettles(context, [&auth = context.auth, end = context.end] {
        printLines({stageLine(auth.stage())});
        end(0);
    });
}

void whoami(const Context& context)
{
    TarvikMacScenario::withAccessToken(context.auth, context.work,
                                       [end = context.end](std::optional<std::string> token) {
                                           if (!token) {
                                               printLines({"whoami: no session"});
                                               return end(1);
                                           }
                                           // Claims that cannot be read print nothing, yet the
                                           // status is still 0; only a missing token gives 1.
                                           printLines(claimLines(*token));
                                           end(0);
                                       });
}

void credits(const Context& context)
{
    TarvikMacScenario::withAccessToken(context.auth, context.work, [context](std::optional<std::string> token) {
        const auto key = TarvikSupabaseConfig::anonKey();
        // A missing publishable key is reported in the same words as a missing session, since the
        // reads need both.
        if (!token || !key) {
            printLines({"credits: no session"});
            return context.end(1);
        }
        const auto& stage = context.auth.stage();
        printLines({"account: " + (stage.kind == TarvikOrbAuth::Stage::Kind::signedIn ? stage.text : "?")});
        // The job takes its own copies of the client pointer, key and token, so it does not depend
        // on this callback's locals while it waits.
        context.work.start([client = context.client, key = *key, token = *token,
                            end = context.end](std::stop_token) -> Job {
            // The two reads run one after the other, each with its own 60-second timeout, and a
            // refusal of the first does not stop the second.
            const auto wallets = readTable(*client, "/rest/v1/wallets?select=credits,topups,updated_at", key, token);
            const auto entries = readTable(
                *client, "/rest/v1/credit_entries?select=delta,reason,model,created_at&order=created_at.desc&limit=100",
                key, token);
            // Each refusal is printed ahead of its own table's lines. An "entries: 0" line appears
            // even after a refusal, and the status is 0 either way.
            return [wallets, entries, end] {
                std::vector<std::string> lines;
                if (wallets.refusal)
                    lines.push_back(*wallets.refusal);
                for (auto& line : balanceLines(wallets.rows))
                    lines.push_back(std::move(line));
                if (entries.refusal)
                    lines.push_back(*entries.refusal);
                for (auto& line : entryLines(entries.rows))
                    lines.push_back(std::move(line));
                printLines(lines);
                end(0);
            };
        });
    });
}

} // namespace TarvikMacAccountProbes
