/*
 * Drives the controls as a user would, with taps, drags and keys, and checks the bound value, the
 * reported accessibility value or the drawn pixels. Most tests own a Tracked value, hand the
 * control a Binding to it and read it back with peek() after the interaction. TestHost serves the
 * interactive cases, and ImageHost those that need only a picture. The link test also swaps the
 * shared UrlOpener for a recorder, so no address leaves the process.
 */
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/UrlOpener.hpp"
#include "TarvikViews/Views.hpp"

#include "PixelTesting.hpp"

#include <gtest/gtest.h>

#include <QImage>

#include <fcntl.h>
#include <sys/stat.h>

using namespace tarvik::views;
using tarvik::testing::writeRender;

// Records what it is asked to open.
struct RecordingOpener final : UrlOpener {
    std::vector<std::string> opened;
    bool open(const std::string& url) override
    {
        opened.push_back(url);
        // Reports success without launching anything, so the test sees just the recorded address.
        return true;
    }
};

// Puts a recording opener in place for one test.
struct OpenerFixture : ::testing::Test {
    std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
    void SetUp() override { UrlOpener::setShared(opener); }
    // The opener is shared state, so it is cleared here; otherwise later tests would still reach
    // this fixture's recorder.
    void TearDown() override { UrlOpener::setShared(nullptr); }
};

TEST(Slider, PressingAndDraggingSetTheValueWithinTheRangeAndSteps)
{
    struct Case {
        std::optional<double> step;
        double toFraction; // where along the knob's travel the drag ends (beyond 1: past the end)
        double expected;
    };
    // With steps of 25, a drag to 0.6 asks for 60 and lands on 50, and 0.9 asks for 90 and lands
    // on 100. Fractions outside 0 to 1 stop at the ends of the range.
    const Case cases[] = {
        {std::nullopt, 0.5, 50}, {std::nullopt, 1.4, 100}, {std::nullopt, -0.3, 0}, {25.0, 0.6, 50}, {25.0, 0.9, 100}};
    for (const auto& c : cases) {
        Tracked<double> value(10.0);
        TestHost host(Slider(Binding<double>(value), {0, 100}, c.step).frame({.width = 220}), {300, 100});
        Rect f = host.find(kind("Slider")).frame();
        // The knob (20 points) travels between the track's ends inset by its radius.
        double travel = f.width - 20;
        // At a width of 220 the travel is 200, so the press lands 30 points in, where the knob
        // stands for the value 10. A drag to 0.5 ends 110 points in and gives 50.
        host.drag({f.x + 10 + travel * 0.1, f.midY()}, {f.x + 10 + travel * c.toFraction, f.midY()});
        EXPECT_NEAR(value.peek(), c.expected, 1e-9) << "to " << c.toFraction;
    }
}

TEST(Slider, ArrowKeysMoveTheFocusedSliderAndStopAtTheEnds)
{
    Tracked<double> value(0.9);
    // A constant binding holds focus on the slider, so the arrow keys reach it without a tap
    // first.
    Binding<bool> focus = Binding<bool>::constant(true);
    TestHost host(Slider(Binding<double>(value)).focused(focus));
    host.press(Key::rightArrow);
    EXPECT_DOUBLE_EQ(value.peek(), 0.95);
    host.press(Key::rightArrow);
    // The value is already 1.0 here, so this press must change nothing; the left arrow then steps
    // back to 0.95, which shows no overshoot was stored.
    host.press(Key::rightArrow);
    EXPECT_DOUBLE_EQ(value.peek(), 1.0);
    host.press(Key::leftArrow);
    EXPECT_DOUBLE_EQ(value.peek(), 0.95);
}

TEST(Stepper, ArrowsStepTheValueAndTheEndOfTheRangeDisablesOne)
{
    Tracked<int> count(9);
    TestHost host(Stepper("Copies", Binding<int>(count), {1, 10}, 1));
    auto arrows = host.findAll(kind("Button"));
    ASSERT_EQ(arrows.size(), 2u);
    // The first button found raises the value and the second lowers it. Going from 9 to 10 reaches
    // the end of the range, so the first becomes disabled.
    arrows[0].tap();
    EXPECT_EQ(count.peek(), 10);
    EXPECT_FALSE(host.findAll(kind("Button"))[0].isEnabled());
    EXPECT_EQ(host.find(label("Copies")).accessibility().value, "10");
    // Tapping the disabled arrow must leave 10 in place, while the other arrow still works.
    host.findAll(kind("Button"))[0].tap();
    EXPECT_EQ(count.peek(), 10);
    host.findAll(kind("Button"))[1].tap();
    EXPECT_EQ(count.peek(), 9);
}

TEST(SecureField, TypedTextReachesTheBindingButIsShownMaskedAndCannotBeCopied)
{
    Tracked<std::string> secret(std::string(""));
    TestHost host(SecureField("Key", Binding<std::string>(secret)).frame({.width = 200}));
    host.find(kind("SecureField")).tap();
    host.type("hunter2");
    EXPECT_EQ(secret.peek(), "hunter2");
    EXPECT_FALSE(host.contains(textContaining("hunter")));
    EXPECT_EQ(host.find(kind("SecureField")).text(), "•••••••");

    // Select all, then cut: the cut must not remove the text. The selection survives it, which is
    // why a single backspace afterwards empties all seven characters.
    host.press("a", {.control = true});
    host.press("x", {.control = true});
    EXPECT_EQ(secret.peek(), "hunter2");
    host.press(Key::deleteBackward);
    EXPECT_EQ(secret.peek(), "");
}

TEST_F(OpenerFixture, LinkOpensItsAddressThroughTheSharedOpener)
{
    TestHost host(VStack({Link("Docs", "https://example.org/docs?a=1"), Link("Broken", "-n not an address")}));
    host.find(text("Docs")).tap();
    EXPECT_EQ(opener->opened, std::vector<std::string>{"https://example.org/docs?a=1"});
    // An address that does not qualify disables its link, so the tap below adds nothing to the
    // recorder.
    EXPECT_FALSE(host.find(text("Broken")).isEnabled());
    host.find(text("Broken")).tap();
    EXPECT_EQ(opener->opened.size(), 1u);
}

TEST(ProgressView, TheBarFillsItsShareOfTheWidthInTheTint)
{
    struct Case {
        double value;
        double total;
        std::string spoken;
    };
    // The spoken share is kept between 0% and 100%: 3 of 2 would be 150% but reads "100%", and a
    // total of 0 reads "0%" instead of dividing by it.
    for (const auto& c : {Case{0.6, 1, "60%"}, Case{3, 2, "100%"}, Case{1, 0, "0%"}, Case{-1, 1, "0%"}}) {
        TestHost host(ProgressView(c.value, c.total).frame({.width = 200}));
        EXPECT_EQ(host.find(kind("ProgressView")).accessibility().value, c.spoken);
    }
    ImageHost image(ProgressView(0.6).tint(Color::red).frame({.width = 100}).padding(10).background(Color::white),
                    {120, 26}, 2);
    // The padding puts the bar between x 10 and 110, so a share of 0.6 ends at x 70: the sample at
    // 60 is filled and the one at 80 is not.
    QImage rendered = image.render();
    EXPECT_EQ(tarvik::testing::pixelAt(rendered, 60, 13, 2), QColor(Qt::red));
    EXPECT_NE(tarvik::testing::pixelAt(rendered, 80, 13, 2), QColor(Qt::red));
}

TEST(BorderedButtonStyle, ItsLabelStandsOutFromItsFaceInEitherScheme)
{
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");
        ImageHost image(Button([] {}, Text("Cancel").frame({.width = 80})).buttonStyle(BorderedButtonStyle{}),
                        {100, 30}, 2, EnvironmentValues().with<ColorSchemeKey>(scheme));
        const QImage rendered = image.render();
        // Inside the face, left of the label: the face alone.
        const int face = tarvik::testing::pixelAt(rendered, 5, 15, 2).lightness();
        // Where the letter strokes fall depends on the font, so the row is scanned for the pixel
        // whose lightness differs most from the face instead of sampling one fixed spot.
        int farthest = 0;
        for (int x = 20; x < 80; ++x)
            farthest = std::max(farthest, std::abs(tarvik::testing::pixelAt(rendered, x, 15, 2).lightness() - face));
        EXPECT_GT(farthest, 120);
    }
}

TEST(Picker, EveryInPlaceStyleSelectsTheTappedOptionAndMarksTheSelectedOne)
{
    for (PickerStyle style : {PickerStyle::segmented, PickerStyle::inlined, PickerStyle::radioGroup}) {
        Tracked<std::string> size(std::string("m"));
        TestHost host(Picker("Size", Binding<std::string>(size),
                             {Text("Small").tag("s"), Text("Medium").tag("m"), Text("Large").tag("l")})
                          .pickerStyle(style),
                      {400, 300});
        // In place: every option is on screen without opening anything.
        EXPECT_TRUE(host.contains(text("Small")));
        EXPECT_TRUE(host.contains(text("Large")));
        host.find(text("Large")).tap();
        EXPECT_EQ(size.peek(), "l") << int(style);
        // Here the options answer to their tags, "l" and "m", as labels. The whole trait list is
        // compared, so the selected option carries isSelected and nothing else.
        EXPECT_EQ(host.find(label("l")).accessibility().traits, std::vector{AccessibilityTrait::isSelected});
        EXPECT_TRUE(host.find(label("m")).accessibility().traits.empty());
    }
}

TEST(Focus, FocusedEqualsMovesOneSharedFocusValueBetweenFields)
{
    enum class Field { name, email };
    Tracked<std::optional<Field>> focus{std::optional<Field>(Field::email)};
    Tracked<std::string> name(std::string("")), email(std::string(""));
    // A form that shows which field has focus, as forms that move focus themselves do.
    struct Fields {
        // The form refers to the test's tracked values rather than owning them, so they are
        // declared before the host and outlive it.
        Tracked<std::optional<Field>>& focus;
        Tracked<std::string>& name;
        Tracked<std::string>& email;
        View body() const
        {
            Binding<std::optional<Field>> binding(focus);
            // Reading the focus value here makes the body depend on it, so each focus move also
            // rebuilds the form while the fields are in use.
            return VStack({Text(focus.get() == Field::name ? "on name" : "elsewhere"),
                           TextField("Name", Binding<std::string>(name)).focused(binding, Field::name),
                           TextField("Email", Binding<std::string>(email)).focused(binding, Field::email)})
                .frame({.width = 200});
        }
    };
    TestHost host(Fields{focus, name, email});
    // The focus value starts at email, so the character lands there without a tap.
    host.type("e");
    EXPECT_EQ(email.peek(), "e");

    // Tapping writes the field's own case into the shared value; the steps below go the other way,
    // where setting the value moves the keyboard.
    host.find(label("Name")).tap();
    EXPECT_EQ(focus.peek(), Field::name);
    host.type("n");
    EXPECT_EQ(name.peek(), "n");

    focus.set(Field::email);
    host.type("2");
    EXPECT_EQ(email.peek(), "e2");
    EXPECT_EQ(name.peek(), "n");

    // An empty optional equals neither field's case, so after the next frame nothing holds focus.
    focus.set(std::nullopt);
    host.frame();
    EXPECT_EQ(host.focused(), nullptr);
}

TEST(SecureField, AnEmptyFieldShowsItsPromptAsWritten)
{
    const auto empty = Binding<std::string>::constant("");
    // Both fields get the same prompt, size and empty text, so the images match only if the prompt
    // is not masked as typed text would be.
    TestHost secure(SecureField("Personal access token", empty).frame({.width = 200}), {200, 30});
    TestHost plain(TextField("Personal access token", empty).frame({.width = 200}), {200, 30});
    EXPECT_EQ(secure.render(), plain.render());
}

TEST(Controls, SampleScreenRendersAtScaleTwo)
{
    Tracked<double> volume(0.4);
    Tracked<std::string> mode(std::string("b")), key(std::string("secret"));
    // The three pickers share one binding, so each shows the option tagged "b" as selected, each
    // in its own style.
    auto screen = VStack({.alignment = HorizontalAlignment::leading, .spacing = 14},
                         {Slider(Binding<double>(volume)).frame({.width = 240}),
                          Stepper("Copies", Binding<int>::constant(3), {1, 10}),
                          ProgressView(0.6).frame({.width = 240}),
                          SecureField("Key", Binding<std::string>(key)).frame({.width = 240}),
                          Link("Open the documentation", "https://example.org"),
                          Picker("Mode", Binding<std::string>(mode),
                                 {Text("Auto").tag("a"), Text("Best").tag("b"), Text("Fast").tag("f")})
                              .pickerStyle(PickerStyle::segmented),
                          Picker("Mode", Binding<std::string>(mode), {Text("Auto").tag("a"), Text("Best").tag("b")})
                              .pickerStyle(PickerStyle::radioGroup),
                          Picker("Mode", Binding<std::string>(mode), {Text("Auto").tag("a"), Text("Best").tag("b")})
                              .pickerStyle(PickerStyle::inlined)
                              .frame({.width = 240})})
                      .padding(16)
                      .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading})
                      .background(Color::white);
    TestHost host(screen, {320, 440});
    writeRender(host, "controls");
    // Checks that these texts really leave ink in the render, one each from the stepper, the link
    // and the segmented picker.
    tarvik::testing::expectTextsDrawn(host, {"Copies", "Open the documentation", "Fast"});
}

TEST(Toggle, ItsTrackTakesTheTintWhileOn)
{
    // Without a tint the lit track is the default blue, and with one it takes that colour. The
    // last case sets a tint while off and still expects grey, so the tint must not leak into the
    // off state.
    const struct {
        bool on;
        std::optional<Color> tint;
        QColor track;
    } cases[] = {
        {true, std::nullopt, QColor::fromRgbF(0, 0.48f, 1)},
        {true, Color::rgb(0.9, 0.1, 0.1), QColor::fromRgbF(0.9f, 0.1f, 0.1f)},
        {false, Color::rgb(0.9, 0.1, 0.1), QColor::fromRgbF(0.8f, 0.8f, 0.8f)},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.on);
        View toggle = Toggle("", Binding<bool>::constant(entry.on));
        if (entry.tint)
            toggle = toggle.tint(*entry.tint);
        TestHost host(toggle, {36, 22});
        // The track's end away from the knob.
        const QColor drawn = tarvik::testing::pixelAt(host.render(), entry.on ? 5 : 31, 11, host.scale());
        // The tolerance of 3 levels absorbs rounding: 0.8 of 255 is 204, so 201 to 207 pass.
        EXPECT_NEAR(drawn.red(), entry.track.red(), 3);
        EXPECT_NEAR(drawn.green(), entry.track.green(), 3);
        EXPECT_NEAR(drawn.blue(), entry.track.blue(), 3);
    }
}
