/*
 * Feeds audio to the speech recogniser and checks how a recognition ends: with a final text, with
 * a cancellation error, or at the time limit. The result handler stores each report in a Heard
 * under its mutex, while the test's thread appends samples to the request and then blocks until a
 * final text or an error has arrived. Tests that need the speech model are skipped where it is
 * missing.
 */
#include "TarvikPlatform/SpeechRecognizer.hpp"

#include "Support/SpokenPhrase.hpp"
#include "Support/TempFolder.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace speech_recognizer_tests {

using tarvik::testing::SpokenPhrase;

// What the recogniser's worker reported, gathered for the test's thread.
struct Heard {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> partials;
    std::optional<std::string> final;
    std::optional<tarvik::SpeechError> error;

    // The closure keeps a bare pointer to this Heard, so the object must outlive the reports. The
    // tests declare the task after it, so the task is destroyed first.
    tarvik::SpeechRecognizer::ResultHandler handler()
    {
        return [this](std::optional<std::string> text, bool isFinal, std::optional<tarvik::SpeechError> failure) {
            std::lock_guard lock(mutex);
            // An error takes precedence over the final flag. A final report without text is stored
            // as an empty string, so that it still counts as an end for waitForEnd.
            if (failure)
                error = failure;
            else if (isFinal)
                final = text.value_or("");
            else if (text)
                partials.push_back(*text);
            changed.notify_all();
        };
    }
    bool waitForEnd()
    {
        std::unique_lock lock(mutex);
        // The predicate is tested before the first wait, so an end reported earlier is not missed.
        // False means two minutes passed without one.
        return changed.wait_for(lock, std::chrono::seconds(120), [this] { return final || error; });
    }
};

TEST(SpeechRecognizer, OnlyEnglishHasARecognizer)
{
    // These locales are refused with or without a model, so they are checked before the skip.
    for (const char* locale : {"de_DE.UTF-8", "ru", "fr-CA", "", "C"})
        EXPECT_FALSE(tarvik::speechRecognizer(locale)) << locale;
    if (const auto missing = tarvik::speechModelMissing())
        GTEST_SKIP() << *missing;
    for (const char* locale : {"en_US.UTF-8", "en-GB", "EN"})
        EXPECT_TRUE(tarvik::speechRecognizer(locale)) << locale;
}

TEST(SpeechRecognizer, RecognisesASpokenPhrase)
{
    if (const auto missing = tarvik::speechModelMissing())
        GTEST_SKIP() << *missing;
    const tarvik::testing::TempFolder folder;
    const auto phrase = SpokenPhrase::make(folder.path());
    if (phrase.samples.empty())
        GTEST_SKIP() << phrase.missing;

    const auto recognizer = tarvik::speechRecognizer("en_US");
    ASSERT_TRUE(recognizer && recognizer->isAvailable());
    const auto request = recognizer->makeRequest(true);
    Heard heard;
    const auto task = recognizer->recognitionTask(request, heard.handler());
    const std::span<const std::int16_t> all(phrase.samples);
    // The last piece may be shorter: 2500 samples go in as 1024, 1024 and 452.
    for (std::size_t at = 0; at < all.size(); at += 1024)
        request->append(all.subspan(at, std::min<std::size_t>(1024, all.size() - at)));
    request->endAudio();
    ASSERT_TRUE(heard.waitForEnd());
    ASSERT_FALSE(heard.error) << heard.error->message;
    EXPECT_FALSE(heard.partials.empty()) << "partial results while the audio comes";
    bool holdsAWord = false;
    // One recognised word is enough. Single letters are left out because they turn up inside
    // almost any text.
    for (const auto& word : SpokenPhrase::words())
        holdsAWord = holdsAWord || (word.size() > 1 && heard.final->find(word) != std::string::npos);
    EXPECT_TRUE(holdsAWord) << "heard: " << *heard.final;
}

TEST(SpeechRecognizer, ACancelledRecognitionSaysSo)
{
    if (const auto missing = tarvik::speechModelMissing())
        GTEST_SKIP() << *missing;
    const auto recognizer = tarvik::speechRecognizer("en_US");
    const auto request = recognizer->makeRequest(true);
    Heard heard;
    auto task = recognizer->recognitionTask(request, heard.handler());
    // The audio is never ended here, so the end must come from the cancellation.
    task->cancel();
    ASSERT_TRUE(heard.waitForEnd());
    ASSERT_TRUE(heard.error);
    EXPECT_TRUE(heard.error->isCancellation());
    EXPECT_FALSE(heard.final);
}

TEST(SpeechRecognizer, AMinuteOfAudioEndsTheRecognition)
{
    if (const auto missing = tarvik::speechModelMissing())
        GTEST_SKIP() << *missing;
    const auto recognizer = tarvik::speechRecognizer("en_US");
    const auto request = recognizer->makeRequest(true);
    Heard heard;
    const auto task = recognizer->recognitionTask(request, heard.handler());
    // Silence past the limit, never ended by the caller.
    const std::vector<std::int16_t> second(16000, 0);
    // 61 blocks of 16000 samples make 976,000, one block more than a minute at 16 kHz.
    for (int seconds = 0; seconds < 61; ++seconds)
        request->append(second);
    ASSERT_TRUE(heard.waitForEnd());
    EXPECT_TRUE(heard.final) << "the limit ends the audio and the final result follows";
}

} // namespace speech_recognizer_tests
