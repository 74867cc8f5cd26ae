/*
 * Gives beta testers and their feedback a hash and a JSON form. Each encode and decode pair shares
 * its key names, so a key renamed on one side makes records written earlier unreadable. Feedback
 * refers to its tester and project by identifier alone, and nothing here looks up whether they
 * exist.
 */
#include "TarvikKit/ProjectRecords/Tester.hpp"

#include "TarvikKit/HashCombine.hpp"
#include "TarvikKit/ProjectRecords/RecordLink.hpp"
#include "TarvikPlatform/Json.hpp"

// Covers all the fields equality compares, not just the identifier. A tester whose state moves
// from invited to installed hashes anew, so it must not be changed while it serves as a key in an
// unordered container.
std::size_t std::hash<TarvikBetaTester>::operator()(const TarvikBetaTester& tester) const noexcept
{
    return tarvik::HashFeed()
        .add(tester.id)
        .add(tester.projectID)
        .add(tester.email)
        .add(tester.deviceUDID)
        .add(tester.state)
        .add(tester.lastBuildID)
        .value();
}

// Two notes with the same identifier but different text are different keys, in line with the
// defaulted equality.
std::size_t std::hash<TarvikTesterFeedback>::operator()(const TarvikTesterFeedback& feedback) const noexcept
{
    return tarvik::HashFeed()
        .add(feedback.id)
        .add(feedback.projectID)
        .add(feedback.testerID)
        .add(feedback.text)
        .add(feedback.screenshotURL)
        .add(feedback.deviceInfo)
        .add(feedback.createdAt)
        .value();
}

namespace tarvik::json {

Value Coding<TarvikBetaTester>::encode(const TarvikBetaTester& tester)
{
    return ObjectWriter()
        .set("id", tester.id)
        .set("projectID", tester.projectID)
        .set("email", tester.email)
        .set("deviceUDID", tester.deviceUDID)
        .set("state", tester.state)
        .set("lastBuildID", tester.lastBuildID)
        .take();
}

TarvikBetaTester Coding<TarvikBetaTester>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    // Filled by member name, so the order of the reads is free; it decides just which bad key is
    // met first.
    TarvikBetaTester tester;
    tester.id = object.required<Uuid>("id");
    tester.projectID = object.required<Uuid>("projectID");
    tester.email = object.required<std::string>("email");
    // A tester may have no device yet, and likewise no last build below; both stay empty then and
    // the record still reads.
    tester.deviceUDID = object.optional<std::string>("deviceUDID");
    tester.state = object.required<TarvikBetaTesterState>("state");
    tester.lastBuildID = object.optional<Uuid>("lastBuildID");
    return tester;
}

Value Coding<TarvikTesterFeedback>::encode(const TarvikTesterFeedback& feedback)
{
    // The screenshot text goes out as it stands; the address check happens on reading.
    return ObjectWriter()
        .set("id", feedback.id)
        .set("projectID", feedback.projectID)
        .set("testerID", feedback.testerID)
        .set("text", feedback.text)
        .set("screenshotURL", feedback.screenshotURL)
        .set("deviceInfo", feedback.deviceInfo)
        .set("createdAt", feedback.createdAt)
        .take();
}

TarvikTesterFeedback Coding<TarvikTesterFeedback>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    TarvikTesterFeedback feedback;
    feedback.id = object.required<Uuid>("id");
    feedback.projectID = object.required<Uuid>("projectID");
    feedback.testerID = object.required<Uuid>("testerID");
    feedback.text = object.required<std::string>("text");
    // Read through optionalLink and not as a plain optional string, so that a text which is no
    // absolute address is refused, while a note without a screenshot is accepted.
    feedback.screenshotURL = tarvik::optionalLink(object, "screenshotURL");
    feedback.deviceInfo = object.required<std::string>("deviceInfo");
    feedback.createdAt = object.required<Date>("createdAt");
    return feedback;
}

} // namespace tarvik::json
