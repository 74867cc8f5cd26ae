/*
 * Pins the JSON form of a chat message and the rules of its equality and hash. Messages travel
 * both ways: built values are encoded and compared with literal text, and hand-written documents
 * are parsed and decoded, where a malformed one must throw a DecodeError with a telling detail.
 * chatMessageText supplies the shared outline of most of those documents, and readChatMessage
 * leads from text to value. The last test alters a base message in one respect at a time and asks
 * a hash set to tell the variants from it.
 */
#include "TarvikUI/Chat/ChatMessage.hpp"

#include "Support/FixedUuid.hpp"
#include "TarvikPlatform/Json.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <unordered_set>

using tarvik::testing::uuid;
namespace json = tarvik::json;

namespace {

// The same value as uuid(1), which the first test relies on when it encodes uuid(1) and expects
// this text.
const std::string chatMessageId = "00000000-0000-4000-8000-000000000001";
const std::string chatAttachmentId = "00000000-0000-4000-8000-000000000002";

// A message object around `author`, `preview` and `attachments` given as JSON text.
std::string chatMessageText(const std::string& author, const std::string& rest = R"("attachments": [])")
{
    // `rest` is pasted in raw between a comma and the closing brace, so it has to hold at least
    // one member and no trailing comma. A caller that passes its own `rest` replaces the default
    // attachments key and must repeat it, unless the case is about its absence.
    return R"({"id": ")" + chatMessageId + R"(", "author": )" + author + R"(, "text": "hi", "at": 10.5, )" + rest + "}";
}

TarvikChatMessage readChatMessage(const std::string& text)
{
    // Exceptions are let through, because the strictness test catches them around this call.
    return json::decode<TarvikChatMessage>(json::parse(text));
}

} // namespace

TEST(ChatMessageJson, APersonsMessageWritesExactlyItsMembersAndEveryMessageReadsBackEqual)
{
    const TarvikChatMessage plain{uuid(1), TarvikChatMessage::Person{}, "", tarvik::Date{12.25}};
    const json::Value written = json::encode(plain);
    // The whole text is compared, so the order of the keys counts and one key too many fails.
    EXPECT_EQ(json::dump(written),
              R"({"id":")" + chatMessageId + R"(","author":{"person":{}},"text":"","at":12.25,"attachments":[]})");

    const TarvikChatMessage fromAgent{uuid(3), TarvikChatMessage::Agent{"forge", "Forge"}, "Done", tarvik::Date{1}};
    EXPECT_FALSE(json::encode(fromAgent).contains("preview")) << "an absent preview writes no key, not null";
    EXPECT_EQ(json::dump(json::encode(fromAgent)["author"]), R"({"agent":{"id":"forge","name":"Forge"}})");

    // Gathers the rarer values: a date before the reference date, a preview, and attachments with
    // data, with none and with zero bytes.
    const TarvikChatMessage full{uuid(4),
                                 TarvikChatMessage::Agent{"forge", "Forge"},
                                 "Built it",
                                 tarvik::Date{-3.5},
                                 TarvikPreviewDevice::desktop,
                                 {{uuid(5), "photo", TarvikChatAttachment::Kind::image, tarvik::Bytes{1, 2, 0}},
                                  {uuid(6), "notes.txt", TarvikChatAttachment::Kind::file, std::nullopt},
                                  {uuid(7), "empty", TarvikChatAttachment::Kind::file, tarvik::Bytes{}}}};
    const json::Value fullWritten = json::encode(full);
    EXPECT_EQ(fullWritten["preview"], "desktop");
    EXPECT_EQ(fullWritten["attachments"][0]["data"], "AQIA");
    EXPECT_FALSE(fullWritten["attachments"][1].contains("data"));
    EXPECT_EQ(fullWritten["attachments"][2]["data"], "") << "empty data stays distinct from none";

    // Goes through text and not just the JSON value, so that dumping and parsing are part of the
    // round trip.
    for (const auto& message : {plain, fromAgent, full})
        EXPECT_EQ(readChatMessage(json::dump(json::encode(message))), message);
}

TEST(ChatMessageJson, ReadsTheFormStrictlyExceptWhereItIsOptional)
{
    const std::string agent = R"({"agent": {"id": "forge", "name": "Forge"}})";
    // Only known author keys are counted: `{}` has none and person with agent has two, so both
    // fail, while person beside `who` has one and reads.
    const struct {
        std::string name;
        std::string document;
        // The failure's detail to look for, or nothing when the message reads.
        std::optional<std::string> failure;
        // Runs on the decoded message when no failure is expected. Such a case must set it,
        // because calling an empty std::function throws.
        std::function<void(const TarvikChatMessage&)> check = {};
    } cases[] = {
        {"no author keys", chatMessageText("{}"), "Invalid number of keys found, expected one."},
        {"both author keys", chatMessageText(R"({"person": {}, "agent": {"id": "a", "name": "A"}})"),
         "Invalid number of keys found, expected one."},
        {"an agent without name", chatMessageText(R"({"agent": {"id": "a"}})"), "name"},
        {"a person that is no object", chatMessageText(R"({"person": true})"), "object"},
        {"a person with members beside another key", chatMessageText(R"({"person": {"x": 1}, "who": 2})"), std::nullopt,
         [](const auto& message) { EXPECT_TRUE(message.isPerson()); }},
        {"an agent beside another key", chatMessageText(R"({"agent": {"id": "a", "name": "A"}, "x": {}})"),
         std::nullopt,
         [](const auto& message) {
             // The extra parentheses keep the preprocessor from taking the commas inside the
             // braces as separators of macro arguments.
             EXPECT_EQ(message.author, (TarvikChatMessage::Author{TarvikChatMessage::Agent{"a", "A"}}));
         }},
        {"no attachments key", chatMessageText(agent, R"("other": 1)"), "attachments"},
        {"preview null", chatMessageText(agent, R"("preview": null, "attachments": [])"), std::nullopt,
         [](const auto& message) { EXPECT_FALSE(message.preview); }},
        {"preview missing", chatMessageText(agent), std::nullopt,
         [](const auto& message) { EXPECT_FALSE(message.preview); }},
        {"preview tablet", chatMessageText(agent, R"("preview": "tablet", "attachments": [])"), "tablet"},
        {"kind in capitals",
         chatMessageText(agent,
                         R"("attachments": [{"id": ")" + chatAttachmentId + R"(", "name": "n", "kind": "Image"}])"),
         "Image"},
        {"an attachment without data",
         chatMessageText(agent,
                         R"("attachments": [{"id": ")" + chatAttachmentId + R"(", "name": "n", "kind": "file"}])"),
         std::nullopt, [](const auto& message) { EXPECT_FALSE(message.attachments.at(0).data); }},
        {"a lower-case id",
         R"({"id": "0000000a-0000-4000-8000-00000000000b", "author": {"person": {}}, "text": "", "at": 0, "attachments": []})",
         std::nullopt,
         [](const auto& message) { EXPECT_EQ(message.id.string(), "0000000A-0000-4000-8000-00000000000B"); }},
        {"a text that is no string", chatMessageText(agent).replace(chatMessageText(agent).find("\"hi\""), 4, "7"),
         "text"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        if (entry.failure) {
            try {
                readChatMessage(entry.document);
                // Reached only when nothing was thrown; without it a document that wrongly reads
                // would pass.
                ADD_FAILURE() << "read";
            } catch (const json::DecodeError& error) {
                // Looks for a fragment, so the wording around it may change.
                EXPECT_NE(std::string(error.what()).find(*entry.failure), std::string::npos) << error.what();
            }
        } else {
            entry.check(readChatMessage(entry.document));
        }
    }
}

TEST(ChatMessageJson, AtIsSecondsSinceTwoThousandOneAndEqualityTakesEveryFieldInOrder)
{
    const auto read = readChatMessage(chatMessageText(R"({"person": {}})"));
    // 978307200 is the Unix time of 1 January 2001, 00:00 UTC, so the document's 10.5 becomes
    // 978307210.5.
    EXPECT_EQ(read.at.unixSeconds(), 978307200 + 10.5);

    const TarvikChatAttachment first{uuid(5), "a", TarvikChatAttachment::Kind::image, tarvik::Bytes{1}};
    const TarvikChatAttachment second{uuid(6), "b", TarvikChatAttachment::Kind::file, std::nullopt};
    const TarvikChatMessage base{uuid(1),        TarvikChatMessage::Person{}, "x", tarvik::Date{1}, std::nullopt,
                                 {first, second}};
    auto reordered = base;
    std::swap(reordered.attachments[0], reordered.attachments[1]);
    auto withPreview = base;
    withPreview.preview = TarvikPreviewDevice::phone;
    auto otherId = base;
    otherId.id = uuid(2);
    auto emptyData = base;
    // This attachment has no data in `base`; zero bytes are a different value.
    emptyData.attachments[1].data = tarvik::Bytes{};
    auto agentNamedAlike = base;
    // Person carries nothing and this agent only empty strings, so the kind of author alone sets
    // them apart.
    agentNamedAlike.author = TarvikChatMessage::Agent{"", ""};

    std::unordered_set<TarvikChatMessage> hashed{base};
    for (const auto& different : {reordered, withPreview, otherId, emptyData, agentNamedAlike}) {
        EXPECT_NE(different, base);
        // The set compares by equality within a bucket, so this holds even if two hashes collide.
        EXPECT_FALSE(hashed.contains(different));
    }
    auto copy = base;
    EXPECT_TRUE(hashed.contains(copy));
    EXPECT_EQ(std::hash<TarvikChatMessage>{}(copy), std::hash<TarvikChatMessage>{}(base));
    // Content made apart from the same bytes is equal; a copy shares it, its Base64 included.
    auto sameBytes = base;
    // A separately built Bytes object: equality and hash must go by content, or the lookup below
    // would miss.
    sameBytes.attachments[0].data = tarvik::Bytes{1};
    EXPECT_EQ(sameBytes, base);
    EXPECT_TRUE(hashed.contains(sameBytes));
    // Compares addresses, not text: both messages must lead to one and the same string object.
    EXPECT_EQ(&copy.attachments[0].data->base64(), &base.attachments[0].data->base64());
    EXPECT_EQ(base.attachments[0].data->base64(), "AQ==");
}
