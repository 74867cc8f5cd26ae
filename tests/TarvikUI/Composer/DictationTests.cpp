#include "TarvikUI/Composer/Dictation.hpp"

#include "TarvikServices/Bundle/L10n.hpp"

#include <gtest/gtest.h>

#include <deque>

namespace dictation_tests {

using Kind = TarvikDictation::Phase::Kind;
using tarvik::SpeechError;

// The recogniser's side, as the tests script it.
struct Script {
    // Read at the moment isAvailable() is called, so a test can change it between two starts of
    // the same controller.
    bool available = true;
    std::vector<std::int16_t> received;
    int endAudioCalls = 0;
    int tasksStarted = 0;
    int tasksCancelled = 0;
    // Replaced when a new task starts and kept after a cancel, which lets a test deliver a result
    // that arrives too late.
    tarvik::SpeechRecognizer::ResultHandler handler;
};

class ScriptedRequest final : public tarvik::SpeechAudioRequest {
public:
    explicit ScriptedRequest(std::shared_ptr<Script> script) : m_script(std::move(script)) {}
    void append(std::span<const std::int16_t> samples) override
    {
        m_script->received.insert(m_script->received.end(), samples.begin(), samples.end());
    }
    void endAudio() override { ++m_script->endAudioCalls; }

private:
    std::shared_ptr<Script> m_script;
};

class ScriptedTask final : public tarvik::SpeechRecognitionTask {
public:
    explicit ScriptedTask(std::shared_ptr<Script> script) : m_script(std::move(script)) {}
    void cancel() override { ++m_script->tasksCancelled; }

private:
    std::shared_ptr<Script> m_script;
};

class ScriptedRecognizer final : public tarvik::SpeechRecognizer {
public:
    explicit ScriptedRecognizer(std::shared_ptr<Script> script) : m_script(std::move(script)) {}
    bool isAvailable() const override { return m_script->available; }
    bool supportsOnDeviceRecognition() const override { return true; }
    std::shared_ptr<tarvik::SpeechAudioRequest> makeRequest(bool) override
    {
        // The requests, tasks and recogniser share one Script, so audio from successive dictations
        // piles up in the same received vector.
        return std::make_shared<ScriptedRequest>(m_script);
    }
    std::unique_ptr<tarvik::SpeechRecognitionTask> recognitionTask(std::shared_ptr<tarvik::SpeechAudioRequest>,
                                                                   ResultHandler handler) override
    {
        ++m_script->tasksStarted;
        m_script->handler = std::move(handler);
        return std::make_unique<ScriptedTask>(m_script);
    }

private:
    std::shared_ptr<Script> m_script;
};

// The microphone's side: how many captures run, and a way to feed the running one.
struct Microphone {
    bool startSucceeds = true;
    int running = 0;
    // Counts captures built, whether or not they start, while running counts those started and not
    // yet stopped. A made count of 0 therefore proves the microphone was never even set up.
    int made = 0;
    // Null until a capture starts and again once it stops, so call it only while one is running.
    tarvik::views::AudioCapture::BufferHandler feed;
};

class FakeCapture final : public tarvik::views::AudioCapture {
public:
    explicit FakeCapture(std::shared_ptr<Microphone> microphone) : m_microphone(std::move(microphone)) {}
    // Dropping a running capture counts as stopping it, so running returns to 0 even if the owner
    // never calls stop().
    ~FakeCapture() override { stop(); }
    bool start(BufferHandler onBuffer) override
    {
        if (!m_microphone->startSucceeds)
            return false;
        m_running = true;
        ++m_microphone->running;
        m_microphone->feed = std::move(onBuffer);
        return true;
    }
    void stop() override
    {
        // Makes a second stop harmless. Without it, an explicit stop() followed by the destructor
        // would take running from 1 to 0 and then to -1.
        if (!m_running)
            return;
        m_running = false;
        --m_microphone->running;
        m_microphone->feed = nullptr;
    }
    bool isRunning() const override { return m_running; }
    // Clears only this object's flag, as if the engine had died on its own; the shared count and
    // the feed stay as they were.
    void fail() { m_running = false; }

private:
    std::shared_ptr<Microphone> m_microphone;
    bool m_running = false;
};

class DictationTest : public ::testing::Test {
protected:
    DictationTest() : queue(monotonic)
    {
        TarvikDictation::Services services;
        // The flags and shared objects are read through this on each call, so tests can change
        // them after the controller has been made. The return type is spelled out because the two
        // branches return different types.
        services.recognizer = [this]() -> std::shared_ptr<tarvik::SpeechRecognizer> {
            if (!hasRecognizer)
                return nullptr;
            return std::make_shared<ScriptedRecognizer>(script);
        };
        services.audio = [this] {
            ++microphone->made;
            return std::make_unique<FakeCapture>(microphone);
        };
        // The answer is kept, not given, which holds the controller in its requesting phase until
        // answerPermission() runs.
        services.requestPermission = [this](std::function<void(bool)> answer) { prompts.push_back(std::move(answer)); };
        services.queue = &queue;
        services.clock = &wall;
        services.uniform = [this] {
            // Scripted draws are used front to back; once they run out, 0.5 is returned, so a test
            // that ignores the meter needs no setup.
            const double value = draws.empty() ? 0.5 : draws.front();
            if (!draws.empty())
                draws.pop_front();
            return value;
        };
        dictation = TarvikDictation::make(std::move(services));
    }

    void answerPermission(bool granted)
    {
        ASSERT_FALSE(prompts.empty());
        // Takes the oldest prompt first and removes it before calling it, so an answer that led to
        // another prompt would find the deque in order.
        auto answer = std::move(prompts.front());
        prompts.pop_front();
        answer(granted);
    }
    void startListening()
    {
        dictation->start();
        answerPermission(true);
        ASSERT_TRUE(dictation->isListening());
    }
    // What the recogniser's worker reports, handed over as it would be.
    void recognise(std::optional<std::string> text, bool isFinal, std::optional<SpeechError> error = std::nullopt)
    {
        // The handler only posts to the queue, so the controller sees the result during the drain.
        // It needs a task to have started, otherwise there is no handler to call.
        script->handler(std::move(text), isFinal, std::move(error));
        queue.drain();
    }
    void tick()
    {
        // 50 ms is one meter step: each call shifts the bars once while a dictation is listening.
        monotonic.advance(std::chrono::milliseconds(50));
        queue.runDueTimers();
    }
    static std::vector<double> resting() { return std::vector<double>(28, 0.15); }

    // The order of these members matters. The queue is built from monotonic, so the clock must
    // come first, and dictation comes last so that it is destroyed while the queue, clocks and
    // prompts its callbacks use still exist.
    tarvik::ManualMonotonicClock monotonic;
    tarvik::ManualClock wall{tarvik::Date{1000}};
    tarvik::MainQueue queue;
    std::shared_ptr<Script> script = std::make_shared<Script>();
    std::shared_ptr<Microphone> microphone = std::make_shared<Microphone>();
    std::deque<std::function<void(bool)>> prompts;
    std::deque<double> draws;
    bool hasRecognizer = true;
    std::shared_ptr<TarvikDictation> dictation;
};

TEST_F(DictationTest, ANewControllerRestsIdle)
{
    EXPECT_EQ(dictation->phase(), TarvikDictation::Phase::idle());
    EXPECT_EQ(dictation->transcript(), "");
    EXPECT_EQ(dictation->levels(), resting());
    EXPECT_FALSE(dictation->speechStartedAt());
    EXPECT_FALSE(dictation->isArmed());
    EXPECT_FALSE(dictation->isListening());
}

TEST_F(DictationTest, StartingAsksFirstAndListensOnceGranted)
{
    dictation->start();
    EXPECT_EQ(dictation->phase().kind, Kind::requesting);
    EXPECT_TRUE(dictation->isArmed());
    EXPECT_FALSE(dictation->isListening());
    EXPECT_EQ(microphone->made, 0) << "nothing records before the answer";

    answerPermission(true);
    EXPECT_EQ(dictation->phase().kind, Kind::listening);
    // The start time comes from the wall clock, fixed at 1000, and not from the monotonic clock
    // that drives the timers.
    EXPECT_EQ(dictation->speechStartedAt(), tarvik::Date{1000});
    EXPECT_EQ(microphone->running, 1);
    EXPECT_EQ(script->tasksStarted, 1);

    const std::vector<std::int16_t> buffer(1024, 7);
    microphone->feed(buffer);
    EXPECT_EQ(script->received.size(), 1024u) << "the audio goes straight to the request";
}

TEST_F(DictationTest, EveryWayStartingEndsWithoutListening)
{
    struct Case {
        const char* name;
        bool granted;
        bool hasRecognizer;
        bool recognizerAvailable;
        bool captureStarts;
        const char* messageKey;
    };
    const Case cases[] = {
        {"refused", false, true, true, true, "composer.dictate.denied"},
        {"no recogniser for the locale", true, false, true, true, "composer.dictate.unavailable"},
        {"recogniser not available", true, true, false, true, "composer.dictate.unavailable"},
        {"no input or a failed start", true, true, true, false, "composer.dictate.unavailable"},
    };
    // All cases run on one controller, so from the second case on start() is called from the
    // unavailable phase the previous case left behind.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hasRecognizer = c.hasRecognizer;
        script->available = c.recognizerAvailable;
        microphone->startSucceeds = c.captureStarts;
        dictation->start();
        // Permission is asked even when there is no recogniser, because that check comes after the
        // answer. The refused case has everything else working, so only the answer can cause its
        // message.
        answerPermission(c.granted);
        EXPECT_EQ(dictation->phase(), TarvikDictation::Phase::unavailable(TarvikL10n::s(c.messageKey)));
        EXPECT_FALSE(dictation->isArmed());
        EXPECT_EQ(microphone->running, 0);
        EXPECT_EQ(script->tasksStarted, 0);
        EXPECT_FALSE(dictation->speechStartedAt());
        EXPECT_FALSE(queue.nextTimerDeadline()) << "no meter runs";
    }
    // If a lookup gave back its own key, the message comparisons above would pass with
    // untranslated text; this rules that out for the refusal.
    EXPECT_NE(TarvikL10n::s("composer.dictate.denied"), "composer.dictate.denied");

    // A later start asks again and can succeed.
    hasRecognizer = true;
    script->available = true;
    microphone->startSucceeds = true;
    startListening();
}

TEST_F(DictationTest, EndingWhileThePromptIsOpenStartsNothingLater)
{
    for (const bool cancelInstead : {false, true}) {
        SCOPED_TRACE(cancelInstead ? "cancel" : "stop");
        dictation->start();
        if (cancelInstead)
            dictation->disarm();
        else
            dictation->stop();
        EXPECT_EQ(dictation->phase(), TarvikDictation::Phase::idle());
        // The grant arrives after the dictation has ended, so it must neither change the phase nor
        // build a capture.
        answerPermission(true);
        EXPECT_EQ(dictation->phase(), TarvikDictation::Phase::idle());
        EXPECT_EQ(microphone->made, 0);
        EXPECT_EQ(script->tasksStarted, 0);
    }
}

TEST_F(DictationTest, ResultsFillTheTranscriptAndTheFinalOneEndsListening)
{
    startListening();
    recognise("hello", false);
    EXPECT_EQ(dictation->transcript(), "hello");
    recognise(std::nullopt, false);
    EXPECT_EQ(dictation->transcript(), "hello") << "a result without text changes nothing";
    recognise("hello world", false);
    EXPECT_EQ(dictation->transcript(), "hello world") << "each result carries the whole text";
    recognise("hello world again", true);
    EXPECT_EQ(dictation->phase(), TarvikDictation::Phase::idle());
    EXPECT_EQ(dictation->transcript(), "hello world again");
    EXPECT_EQ(microphone->running, 0);
    // The task is cancelled even though it has just given its final result, since the same
    // teardown runs however listening ends.
    EXPECT_EQ(script->tasksCancelled, 1);
    EXPECT_FALSE(dictation->speechStartedAt());
    EXPECT_EQ(dictation->levels(), resting());

    // The script still holds the old task's handler, so this is a real late call that the
    // controller has to ignore.
    recognise("late words", false);
    EXPECT_EQ(dictation->transcript(), "hello world again") << "nothing arrives after the teardown";
}

TEST_F(DictationTest, StopKeepsTheTranscriptCancelAndDisarmEmptyIt)
{
    struct Case {
        const char* name;
        // A member pointer lets the three endings share the same steps; they differ only in the
        // transcript they leave.
        void (TarvikDictation::*end)();
        const char* kept;
    };
    const Case cases[] = {
        {"stop", &TarvikDictation::stop, "some words"},
        {"cancel", &TarvikDictation::cancel, ""},
        {"disarm", &TarvikDictation::disarm, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startListening();
        recognise("some words", false);
        ((*dictation).*c.end)();
        EXPECT_EQ(dictation->phase(), TarvikDictation::Phase::idle());
        EXPECT_EQ(dictation->transcript(), c.kept);
        EXPECT_EQ(microphone->running, 0);
        EXPECT_FALSE(dictation->speechStartedAt());
        ((*dictation).*c.end)();
        EXPECT_EQ(dictation->phase(), TarvikDictation::Phase::idle()) << "ending an idle controller keeps it idle";
    }
}

TEST_F(DictationTest, RecognitionErrors)
{
    const auto unavailable = TarvikDictation::Phase::unavailable(TarvikL10n::s("composer.dictate.unavailable"));
    struct Case {
        const char* name;
        std::optional<std::string> before;
        int code;
        bool becomesUnavailable;
    };
    // Codes 216 and 301 leave the dictation listening even before any text, and once there is text
    // code 1 does too. Only code 1 with no text makes it unavailable. That case runs last, after a
    // stop that kept "words", so it also shows that text from an earlier dictation does not count
    // for the new one.
    const Case cases[] = {
        {"cancelled, before text", std::nullopt, 216, false}, {"interrupted, before text", std::nullopt, 301, false},
        {"cancelled, after text", "words", 216, false},       {"a failure after text", "words", 1, false},
        {"a failure before text", std::nullopt, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startListening();
        if (c.before)
            recognise(c.before, false);
        recognise(std::nullopt, false, SpeechError{c.code, "failed"});
        if (c.becomesUnavailable) {
            EXPECT_EQ(dictation->phase(), unavailable);
            EXPECT_EQ(microphone->running, 0) << "the microphone stops with a failed dictation";
            EXPECT_FALSE(dictation->speechStartedAt());
            EXPECT_FALSE(queue.nextTimerDeadline());
            dictation->stop();
            EXPECT_EQ(dictation->phase(), unavailable) << "the message stays after stop";
        } else {
            EXPECT_EQ(dictation->phase().kind, Kind::listening);
            EXPECT_EQ(dictation->transcript(), c.before.value_or(""));
            EXPECT_EQ(microphone->running, 1);
            dictation->stop();
        }
    }
}

TEST_F(DictationTest, AStartTearsDownWhatIsLeftOfTheLastDictation)
{
    startListening();
    // Called while still listening: the old capture and task go at once, before the new prompt is
    // answered, so the microphone count drops to 0 and returns to 1 only with the grant.
    dictation->start();
    EXPECT_EQ(microphone->running, 0) << "a start tears down what is left first";
    answerPermission(true);
    EXPECT_EQ(microphone->running, 1);
    EXPECT_EQ(script->tasksCancelled, 1);
    recognise("fresh", false);
    EXPECT_EQ(dictation->transcript(), "fresh");
}

TEST_F(DictationTest, AnAnswerMeantForAnEarlierStartIsIgnored)
{
    dictation->start();
    dictation->stop();
    dictation->start();
    // Two prompts are waiting and the oldest is answered first. Were this refusal taken for the
    // second start, the phase would become unavailable instead of staying at requesting.
    answerPermission(false); // the first prompt's answer
    EXPECT_EQ(dictation->phase().kind, Kind::requesting);
    answerPermission(true);
    EXPECT_TRUE(dictation->isListening());
}

TEST_F(DictationTest, TheMeterMovesOnlyWhileTheCaptureRuns)
{
    startListening();
    EXPECT_EQ(dictation->levels(), resting());
    // The expected bars fit 0.2 + 0.65 * draw: 0.0 gives 0.2, 1.0 gives 0.85 and 0.5 gives 0.525.
    // New bars enter at index 27, so after three ticks the first draw sits at 25 and index 24
    // still holds the resting 0.15.
    draws = {0.0, 1.0, 0.5};
    tick();
    tick();
    tick();
    auto levels = dictation->levels();
    ASSERT_EQ(levels.size(), 28u);
    EXPECT_DOUBLE_EQ(levels[25], 0.2);
    EXPECT_DOUBLE_EQ(levels[26], 0.85);
    EXPECT_DOUBLE_EQ(levels[27], 0.525);
    EXPECT_DOUBLE_EQ(levels[24], 0.15) << "the bars shift left by one per tick";

    dictation->stop();
    EXPECT_EQ(dictation->levels(), resting());
    tick();
    EXPECT_EQ(dictation->levels(), resting()) << "no tick after teardown";
}

TEST_F(DictationTest, TheMeterRestsWhileTheEngineIsNotRunning)
{
    // Held through the services, so the test can stop the capture behind the controller's back.
    FakeCapture* capture = nullptr;
    TarvikDictation::Services services;
    services.recognizer = [this] { return std::make_shared<ScriptedRecognizer>(script); };
    // Keeps a plain pointer to a capture the controller owns. It is set during start() and must
    // not be used once the controller has torn down.
    services.audio = [this, &capture] {
        auto made = std::make_unique<FakeCapture>(microphone);
        capture = made.get();
        return made;
    };
    // Answers inside start() itself, so this controller is listening as soon as start() returns
    // and needs no answerPermission().
    services.requestPermission = [](std::function<void(bool)> answer) { answer(true); };
    services.queue = &queue;
    services.clock = &wall;
    services.uniform = [] { return 1.0; };
    const auto controller = TarvikDictation::make(std::move(services));
    controller->start();
    ASSERT_TRUE(controller->isListening());
    tick();
    EXPECT_DOUBLE_EQ(controller->levels().back(), 0.85);
    // The next tick still shifts the bars but adds a resting one: the 0.85 moves from index 27 to
    // 26 and 0.15 takes its place, although the draw is still 1.0.
    capture->fail();
    tick();
    EXPECT_DOUBLE_EQ(controller->levels().back(), 0.15);
    EXPECT_DOUBLE_EQ(controller->levels()[26], 0.85);
    controller->cancel();
}

TEST_F(DictationTest, AMinuteOfAudioEndsTheAudioAndTheFinalResultEndsListening)
{
    startListening();
    recognise("a long talk", false);
    // Stops one second short of the limit to show that nothing ends early; the further second
    // makes exactly 60.
    monotonic.advance(std::chrono::seconds(59));
    queue.runDueTimers();
    EXPECT_EQ(microphone->running, 1);
    EXPECT_EQ(script->endAudioCalls, 0);
    monotonic.advance(std::chrono::seconds(1));
    queue.runDueTimers();
    EXPECT_EQ(microphone->running, 0) << "the microphone stops at the limit";
    EXPECT_EQ(script->endAudioCalls, 1);
    EXPECT_TRUE(dictation->isListening()) << "until the recogniser gives its final result";
    // Ending the audio is not a teardown, so the controller still accepts this last result and
    // replaces the transcript with it before going idle.
    recognise("a long talk ends", true);
    EXPECT_EQ(dictation->phase(), TarvikDictation::Phase::idle());
    EXPECT_EQ(dictation->transcript(), "a long talk ends");
}

TEST_F(DictationTest, ResultsOutliveNoController)
{
    startListening();
    auto handler = script->handler;
    dictation.reset();
    handler("words", true, std::nullopt);
    // One task was posted even though the controller is gone, and running it does no harm. This
    // holds only if the handler does not keep the controller alive or use it unchecked.
    EXPECT_EQ(queue.drain(), 1u);
    EXPECT_EQ(microphone->running, 0) << "a dropped controller stops its microphone";
}

} // namespace dictation_tests
