/*
 * Checks how project records, versions and widget snapshots are written as JSON and read back, and
 * which input is refused. Records are written, their keys counted, and the result read again;
 * hand-written JSON with one fault must fail with the right kind of error. The snapshot test goes
 * through the shared defaults, so its steps depend on one another: each read sees what the step
 * before it stored.
 */
#include "../KitTesting.hpp"
#include "Support/TarvikHome.hpp"
#include "TarvikKit/EnumCases.hpp"
#include "TarvikKit/ProjectRecords/Project.hpp"
#include "TarvikKit/ProjectRecords/TarvikShared.hpp"
#include "TarvikKit/ProjectRecords/Version.hpp"
#include "TarvikPlatform/UserDefaults.hpp"

#include <gtest/gtest.h>

namespace tarvik::testing::project_record_tests {

// Both optional fields are left empty. The dates have fractions and one lies before the zero date,
// so a round trip has to keep sign and fraction; both values are exact in binary, which makes
// plain equality fair.
TarvikProjectRecord sampleProject()
{
    return {uuid(1),        uuid(2),      "Habit Tracker", TarvikProjectRecordKind::model3D, 4177, Date{-1.5},
            Date{86400.25}, std::nullopt, std::nullopt};
}

TEST(ProjectRecord, WritesOptionalKeysOnlyWhenPresentAndReadsThemBack)
{
    TarvikProjectRecord bare = sampleProject();
    const auto written = kit::write(bare);
    // Nine fields less the two empty optionals: an absent value leaves its key out and is not
    // written as null.
    EXPECT_EQ(written.size(), 7u);
    EXPECT_FALSE(written.contains("gitRemote"));
    EXPECT_FALSE(written.contains("currentVersionID"));
    EXPECT_EQ(written["kind"], "model3D");
    EXPECT_EQ(written["id"], "00000000-0000-4000-8000-000000000001");
    EXPECT_EQ(kit::roundTrip(bare), bare);

    TarvikProjectRecord full = bare;
    full.gitRemote = "https://example.com/habits.git";
    full.currentVersionID = uuid(3);
    EXPECT_EQ(kit::roundTrip(full), full);
    EXPECT_NE(full, bare);
    TarvikProjectRecord later = bare;
    // Only this field changes, so equality and the hash must each take it into account.
    later.updatedAt = bare.updatedAt.adding(1);
    EXPECT_NE(later, bare);
    EXPECT_NE(std::hash<TarvikProjectRecord>{}(later), std::hash<TarvikProjectRecord>{}(bare));
}

TEST(ProjectRecord, ReadsStrictly)
{
    // Has no braces, kind or iconSeed, so that each text below can supply them, rightly or
    // wrongly, and close the object itself.
    const std::string base =
        R"("id":"00000000-0000-4000-8000-00000000000a","ownerID":"00000000-0000-4000-8000-000000000002",)"
        R"("name":"n","createdAt":0,"updatedAt":0)";
    // A null address reads as absent, and the unknown key "x" is passed over.
    const TarvikProjectRecord read = kit::read<TarvikProjectRecord>(
        "{" + base + R"(,"kind":"website","iconSeed":3,"gitRemote":null,"x":1})");
    EXPECT_EQ(read.id.string(), "00000000-0000-4000-8000-00000000000A"); // lower-case text reads
    EXPECT_EQ(iso8601(read.createdAt), "2001-01-01T00:00:00Z");
    EXPECT_FALSE(read.gitRemote);

    struct Case {
        std::string tail;
        json::DecodeError::Kind kind;
    };
    // One fault each: iconSeed is missing; "Website" is a string but no known name, since case
    // counts; "3" is a string where a number belongs; and the last has a string that does not read
    // as an address.
    for (const Case& bad : {
             Case{R"(,"kind":"website"})", json::DecodeError::Kind::keyNotFound},
             Case{R"(,"kind":"Website","iconSeed":3})", json::DecodeError::Kind::dataCorrupted},
             Case{R"(,"kind":"website","iconSeed":"3"})", json::DecodeError::Kind::typeMismatch},
             Case{R"(,"kind":"website","iconSeed":3,"gitRemote":"not an address"})",
                  json::DecodeError::Kind::dataCorrupted},
         })
        EXPECT_EQ(kit::readFailure<TarvikProjectRecord>("{" + base + bad.tail).kind, bad.kind) << bad.tail;
}

TEST(ProjectRecord, KindsAreTheFiveRawNamesInOrder)
{
    const auto all = allCases<TarvikProjectRecordKind>();
    std::vector<std::string_view> names;
    for (const TarvikProjectRecordKind kind : all)
        names.push_back(rawName(kind));
    EXPECT_EQ(names, (std::vector<std::string_view>{"swiftApp", "expoApp", "website", "document", "model3D"}));
    EXPECT_EQ(enumFromRawName<TarvikProjectRecordKind>("Website"), std::nullopt);
}

TEST(VersionRecord, ParentIsOptionalAndChildhoodGoesByIdentifiers)
{
    const TarvikProjectVersion root{uuid(1), uuid(10), std::nullopt, 1, "First", "+1 screen", Date{5}};
    const TarvikProjectVersion child{uuid(2), uuid(99), uuid(1), 2, "Second", "", Date{6}};
    // Names itself as its parent, to show that isChild does not rule this out.
    const TarvikProjectVersion own{uuid(3), uuid(10), uuid(3), 3, "Loop", "", Date{7}};
    // Without a parent a version is nobody's child: an empty parent matches no id.
    EXPECT_FALSE(root.isChild(root));
    EXPECT_FALSE(root.isChild(child));
    EXPECT_TRUE(child.isChild(root)); // another project's version all the same
    EXPECT_TRUE(own.isChild(own));

    // Seven fields less the empty parent.
    EXPECT_EQ(kit::write(root).size(), 6u);
    EXPECT_EQ(kit::roundTrip(root), root);
    EXPECT_EQ(kit::roundTrip(child), child);
    TarvikProjectVersion renamed = child;
    // Equality compares contents, so a new message makes the versions differ although the id
    // stays.
    renamed.message = "Renamed";
    EXPECT_NE(renamed, child);
    EXPECT_EQ(renamed.id, child.id);

    // Leaves out message, which is required, so the first read fails. The second adds it with a
    // null parent, which reads as none.
    const std::string rest =
        R"("id":"00000000-0000-4000-8000-000000000001","projectID":"00000000-0000-4000-8000-000000000002",)"
        R"("index":1,"diffSummary":"","createdAt":0)";
    EXPECT_EQ(kit::readFailure<TarvikProjectVersion>("{" + rest + "}").kind, json::DecodeError::Kind::keyNotFound);
    EXPECT_FALSE(kit::read<TarvikProjectVersion>("{" + rest + R"(,"message":"m","parentID":null})").parentID);
}

TEST(WidgetSnapshot, GroupIsTheIdentifierWithoutOneWidgetsSuffix)
{
    struct Case {
        std::string_view bundle;
        std::string_view group;
    };
    // One ".widgets" at the end is removed, once and with case minded: "B.widgets.widgets" becomes
    // "group.B.widgets", while "B.Widgets" keeps its ending.
    for (const Case& entry : {Case{"com.x.app.widgets", "group.com.x.app"}, Case{"com.x.app", "group.com.x.app"},
                              Case{"B.widgets.widgets", "group.B.widgets"}, Case{"B.Widgets", "group.B.Widgets"}})
        EXPECT_EQ(TarvikAppGroup::groupFor(entry.bundle), entry.group) << entry.bundle;
    EXPECT_EQ(TarvikAppGroup::identifier(), "group." + std::string(TarvikAppGroup::applicationIdentifier));
}

TEST(WidgetSnapshot, StoreKeepsTheLatestSnapshotAndRefusesWhatItCannotRead)
{
    // Kept alive to the end of the test though never used by name. The first read below needs a
    // store with nothing in it.
    const TarvikHome home;
    EXPECT_FALSE(TarvikSnapshotStore::read());

    TarvikWidgetSnapshot snapshot = TarvikWidgetSnapshot::sample();
    // A time with many decimals, to show that storing does not round it.
    snapshot.updatedAt = Date{123456.789012345};
    TarvikSnapshotStore::write(snapshot);
    const auto stored = TarvikAppGroup::defaults()->value(TarvikSnapshotStore::key);
    ASSERT_TRUE(stored && stored->is_object());
    // The step at index 1 has a duration and so three keys; the two after it have none, and the
    // key is left out.
    EXPECT_EQ((*stored)["steps"][1].size(), 3u);
    EXPECT_FALSE((*stored)["steps"][2].contains("duration"));
    EXPECT_FALSE((*stored)["steps"][3].contains("duration"));

    const auto read = TarvikSnapshotStore::read();
    ASSERT_TRUE(read);
    // Comparing the encoded forms covers every written field at once.
    EXPECT_EQ(json::encode(*read), json::encode(snapshot));
    EXPECT_EQ(read->updatedAt, snapshot.updatedAt);
    EXPECT_EQ(read->steps, TarvikWidgetSnapshot::sample().steps);

    // Differs in stage and has a single step, so anything left from the longer first snapshot
    // would show: a write replaces, it does not merge.
    TarvikWidgetSnapshot second = snapshot;
    second.stage = TarvikBuildStage::done;
    second.steps = {{"Only", "done", "1s"}};
    TarvikSnapshotStore::write(second);
    EXPECT_EQ(json::encode(*TarvikSnapshotStore::read()), json::encode(second));

    // Starts from a good sample each time, so faults do not add up, then changes one key and
    // stores the result directly, without the store's own write. Returns whether read accepts it.
    // A discarded value serves as the signal to erase the key, since null would be a value in
    // itself.
    auto corrupt = [](const char* key, json::Value value) {
        json::Value written = json::encode(TarvikWidgetSnapshot::sample());
        if (value.is_discarded())
            written.erase(key);
        else
            written[key] = std::move(value);
        TarvikAppGroup::defaults()->setValue(TarvikSnapshotStore::key, written);
        return TarvikSnapshotStore::read().has_value();
    };
    EXPECT_FALSE(corrupt("stage", "Building"));
    EXPECT_FALSE(corrupt("stage", "queued"));
    EXPECT_FALSE(corrupt("elapsed", json::Value::value_t::discarded));
    // A valid stage is accepted, which shows that the refusals above come from the faults and not
    // from the way the helper stores its data.
    EXPECT_TRUE(corrupt("stage", "signing"));
    // Stored through setString as text, with none of the fields a snapshot needs.
    TarvikAppGroup::defaults()->setString(TarvikSnapshotStore::key, "{}");
    EXPECT_FALSE(TarvikSnapshotStore::read());
}

} // namespace tarvik::testing::project_record_tests
