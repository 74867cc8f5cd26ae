#include "TarvikViews/ImageHost.hpp"
#include "TarvikViews/Internal/Text/TextLayout.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <QClipboard>
#include <QGuiApplication>

#include <QImage>
#include <gtest/gtest.h>

#include <cmath>

using namespace tarvik::views;

namespace {

// How wide `s` is in the default font: where a character boundary lies inside a text.
double widthOf(const std::string& s)
{
    TestHost host{Text(s)};
    return host.find(text(s)).frame().width;
}

std::string clipboard()
{
    return QGuiApplication::clipboard()->text().toStdString();
}

void copy(TestHost& host)
{
    host.press("c", {.command = true});
}

// A text field editing `initial`, with its binding's value shown below it.
struct Field {
    std::string initial;
    Axis axis = Axis::horizontal;
    View body(ViewContext& ctx) const
    {
        auto draft = ctx.state<std::string>("draft", initial);
        return VStack(
            {.alignment = HorizontalAlignment::leading},
            {TextField("Message", draft, axis).lineLimit(1, 5).frame({.width = 300}), Text("draft=" + draft.get())});
    }
};

// The horizontal centre of each glyph drawn in `image`: columns with ink, grouped where they touch.
std::vector<double> glyphCentres(const QImage& image)
{
    std::vector<double> centres;
    int start = -1;
    for (int x = 0; x <= image.width(); ++x) {
        bool inked = false;
        for (int y = 0; x < image.width() && y < image.height() && !inked; ++y)
            inked = image.pixelColor(x, y).lightness() < 160;
        if (inked && start < 0)
            start = x;
        if (!inked && start >= 0) {
            centres.push_back((start + x - 1) / 2.0);
            start = -1;
        }
    }
    return centres;
}

} // namespace

TEST(Text, MonospacedDigitsMeasureAlike)
{
    auto width = [](Text t) {
        TestHost host{t};
        return host.find(kind("Text")).frame().width;
    };
    const std::function<Text(Text)> ways[] = {
        [](Text t) { return t.monospacedDigit(); },
        [](Text t) { return t.font(Font::body().monospacedDigit()); },
    };
    for (const auto& tabular : ways)
        EXPECT_NEAR(width(tabular(Text("111"))), width(tabular(Text("888"))), 0.05);
    EXPECT_GT(width(Text("888")) - width(Text("111")), 3.0);
}

TEST(Text, TabularDigitsDrawInColumns)
{
    auto centres = [](const std::string& digits, bool tabular) {
        Text t = Text(digits).font(Font::system(40));
        ImageHost host(View(Color::white).overlay(tabular ? t.monospacedDigit() : t, Alignment::leading), {300, 60});
        return glyphCentres(host.render());
    };
    // From the first glyph's centre to the last: the same for every digit when the columns line up.
    auto spanDifference = [&](bool tabular) {
        auto ones = centres("1111", tabular), eights = centres("8888", tabular);
        EXPECT_EQ(ones.size(), 4u);
        EXPECT_EQ(eights.size(), 4u);
        if (ones.size() < 2 || eights.size() < 2)
            return 0.0;
        return std::abs((ones.back() - ones.front()) - (eights.back() - eights.front()));
    };
    EXPECT_LT(spanDifference(true), 1.0);
    EXPECT_GT(spanDifference(false), 4.0);
}

namespace {

// The longest row of dark pixels in an image, and the row it is on.
struct DarkRun {
    int length = 0;
    int row = 0;
};

DarkRun longestDarkRun(const QImage& image)
{
    DarkRun longest;
    for (int y = 0; y < image.height(); ++y) {
        int run = 0;
        for (int x = 0; x < image.width(); ++x) {
            run = qGray(image.pixel(x, y)) < 128 ? run + 1 : 0;
            if (run > longest.length)
                longest = {run, y};
        }
    }
    return longest;
}

int lowestDarkRow(const QImage& image)
{
    for (int y = image.height() - 1; y >= 0; --y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128)
                return y;
        }
    }
    return -1;
}

} // namespace

TEST(Text, UnderlineAndStrikethroughRunAcrossTheText)
{
    auto render = [](Text text) {
        ImageHost host(View(Color::white).overlay(text.font(Font::system(40)), Alignment::leading), {300, 80});
        return host.render();
    };
    // "m" has no descender: its lowest ink is the baseline, and no row of it runs past one letter.
    const QImage plain = render(Text("mmmm"));
    const int baseline = lowestDarkRow(plain);
    const DarkRun letter = longestDarkRun(plain);
    const DarkRun underline = longestDarkRun(render(Text("mmmm").underline()));
    const DarkRun strikethrough = longestDarkRun(render(Text("mmmm").strikethrough()));
    EXPECT_GT(underline.length, 3 * letter.length);
    EXPECT_GT(underline.row, baseline);
    EXPECT_GT(strikethrough.length, 3 * letter.length);
    EXPECT_LT(strikethrough.row, baseline - 5);
}

TEST(Text, ALaterRunsDecorationsStayOnThatRunAtEveryScale)
{
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        auto render = [scale](Text text) {
            ImageHost host(View(Color::white).overlay(text.font(Font::system(40)), Alignment::leading), {500, 80},
                           scale);
            return host.render();
        };
        const QImage plainWord = render(Text("mmmm"));
        int wordEnd = 0;
        for (int x = 0; x < plainWord.width(); ++x)
            for (int y = 0; y < plainWord.height(); ++y)
                if (qGray(plainWord.pixel(x, y)) < 128)
                    wordEnd = x;
        const int baseline = lowestDarkRow(plainWord);
        const QImage decorated = render(
            Text::markdown("mmmm ~~mmmm~~ [mmmm](https://x.test)").foregroundColor(Color::black));
        // Under the baseline the first word has no ink of its own, so any there is a stray underline;
        // the strike's row crosses its stems only, never a line as long as a letter.
        const DarkRun letter = longestDarkRun(plainWord);
        for (int y = baseline + 1; y < decorated.height(); ++y)
            for (int x = 0; x <= wordEnd; ++x)
                EXPECT_GE(qGray(decorated.pixel(x, y)), 128) << x << "," << y;
        const DarkRun strike = longestDarkRun(decorated);
        int run = 0;
        for (int x = 0; x <= wordEnd; ++x) {
            run = qGray(decorated.pixel(x, strike.row)) < 128 ? run + 1 : 0;
            EXPECT_LT(run, letter.length) << x;
        }
    }
}

TEST(Text, LineSpacingGoesBetweenLinesOnly)
{
    // Each word on a line of its own at this width; a line limit shows how the spacing counts
    // when lines are cut.
    const std::string words = "alpha\nbeta\ngamma";
    struct Case {
        std::optional<int> lineLimit;
        int gaps;
    };
    for (const Case& testCase : {Case{std::nullopt, 2}, Case{2, 1}, Case{1, 0}}) {
        SCOPED_TRACE(testCase.lineLimit.value_or(0));
        const auto heightWith = [&](double spacing) {
            TestHost host(Text(words).lineLimit(testCase.lineLimit).lineSpacing(spacing).id("t"), {300, 300});
            return host.find(id("t")).frame().height;
        };
        EXPECT_DOUBLE_EQ(heightWith(3), heightWith(0) + 3 * testCase.gaps);
    }
}

TEST(Text, MarkdownBecomesAttributedRuns)
{
    auto run = [](std::string text, auto style) {
        TextRun r{std::move(text)};
        style(r);
        return r;
    };
    auto plain = [](TextRun&) {};
    std::vector<TextRun> expected = {
        run("Use ", plain),    run("bold", [](TextRun& r) { r.weight = Font::Weight::bold; }),
        run(", ", plain),      run("it", [](TextRun& r) { r.italic = true; }),
        run(", ", plain),      run("code", [](TextRun& r) { r.code = true; }),
        run(", ", plain),      run("old", [](TextRun& r) { r.strikethrough = true; }),
        run(" and ", plain),   run("site", [](TextRun& r) { r.link = "https://x.test"; }),
        run(" **open", plain),
    };
    EXPECT_EQ(Text::markdown("Use **bold**, *it*, `code`, ~~old~~ and [site](https://x.test) **open").runs(), expected);
    EXPECT_EQ(Text::markdown("").plainText(), "");
}

// A text being revealed reuses the lines of the whole text; every prefix must still look exactly as
// it does laid out alone: a word cut short may fit on the line above where the whole word did not,
// and a markdown run whose end is not yet shown reads as written, asterisks and all.
TEST(Text, TheStartOfATextLooksAsItDoesAlone)
{
    const std::string whole = "The agent writes a sentence of plain words, then **a bold run that\nbreaks a line** "
                              "and an unbreakable_long_identifier_here, then *more* words to the end.";
    const auto render = [](const Text& text) {
        ImageHost host(View(Color::white).overlay(text, Alignment::topLeading), {160, 220}, 2);
        return host.render();
    };
    int reused = 0;
    for (std::size_t cut = 1; cut <= whole.size(); ++cut) {
        const std::string shown = whole.substr(0, cut);
        EXPECT_EQ(render(Text::markdown(shown).startOf(Text::markdown(whole))), render(Text::markdown(shown))) << shown;
        reused += detail::layoutPrefix(Text::markdown(shown).runs(), Text::markdown(whole).runs(), {}, 160.0,
                                       std::nullopt)
                      .has_value();
    }
    EXPECT_GT(reused, int(whole.size()) / 2) << "most prefixes reuse the whole text's lines";
}

TEST(TextSelection, PressesPlaceTheCaretAtCharacterBoundariesInFields)
{
    TestHost host(Field{"cafe\xCC\x81 au lait"}, {400, 200});
    Rect f = host.find(kind("TextField")).frame();
    // The combining accent has no width of its own: a press at the end of the "e" lands after the
    // whole "é", never between the letter and its accent.
    host.tap({f.x + widthOf("cafe"), f.midY()});
    host.type("X");
    EXPECT_TRUE(host.contains(text("draft=cafe\xCC\x81X au lait")));

    host.tap({f.x + 1, f.midY()});
    host.type("Y");
    EXPECT_TRUE(host.contains(text("draft=Ycafe\xCC\x81X au lait")));
}

TEST(TextSelection, DragShiftClickAndDoubleClickSelectInFields)
{
    TestHost host(Field{"hello wide world"}, {400, 200});
    Rect f = host.find(kind("TextField")).frame();
    double y = f.midY();
    host.drag({f.x + widthOf("hello "), y}, {f.x + widthOf("hello wide"), y});
    copy(host);
    EXPECT_EQ(clipboard(), "wide");

    host.pointerDown({f.x + widthOf("hello wide world") + 20, y}, {.shift = true});
    host.pointerUp({f.x + widthOf("hello wide world") + 20, y});
    copy(host);
    EXPECT_EQ(clipboard(), "wide world");

    host.doubleTap({f.x + widthOf("hello wide wo"), y});
    copy(host);
    EXPECT_EQ(clipboard(), "world");

    // Typing replaces what the mouse selected.
    host.type("there");
    EXPECT_TRUE(host.contains(text("draft=hello wide there")));
}

TEST(TextSelection, PressesFindTheLineInMultiLineFields)
{
    TestHost host(Field{"first line\nsecond line\nthird", Axis::vertical}, {400, 200});
    Rect f = host.find(kind("TextField")).frame();
    double line = f.height / 3;
    host.tap({f.x + 1, f.y + line * 1.5});
    host.type("X");
    EXPECT_TRUE(host.contains(text("draft=first line\nXsecond line\nthird")));

    // A drag from the second line into the third selects across the break.
    host.drag({f.x + widthOf("Xsecond "), f.y + line * 1.5}, {f.x + widthOf("thi"), f.y + line * 2.5});
    copy(host);
    EXPECT_EQ(clipboard(), "line\nthi");
}

TEST(TextSelection, SelectableTextCopiesWhatIsDraggedAndDrawsTheSelection)
{
    QGuiApplication::clipboard()->setText("before");
    TestHost host(VStack({.alignment = HorizontalAlignment::leading},
                         {Text("Copy these words").textSelection(TextSelectability::enabled), Text("Plain words")})
                      .padding(10)
                      .background(Color::white),
                  {300, 100});
    Rect plain = host.find(text("Plain words")).frame();
    host.drag({plain.x, plain.midY()}, {plain.maxX(), plain.midY()});
    copy(host);
    EXPECT_EQ(clipboard(), "before");

    Rect selectable = host.find(text("Copy these words")).frame();
    QImage unselected = host.render();
    host.drag({selectable.x, selectable.midY()}, {selectable.maxX() + 5, selectable.midY()});
    copy(host);
    EXPECT_EQ(clipboard(), "Copy these words");
    // The selection colour fills the space between the words.
    Point gap{selectable.x + widthOf("Copy") + 1, selectable.y + 2};
    QColor before = unselected.pixelColor(int(gap.x), int(gap.y));
    QColor after = host.render().pixelColor(int(gap.x), int(gap.y));
    EXPECT_EQ(before, QColor(Qt::white));
    EXPECT_GT(after.blue(), after.red() + 20);

    host.doubleTap({selectable.x + widthOf("Copy th"), selectable.midY()});
    copy(host);
    EXPECT_EQ(clipboard(), "these");
}

TEST(TextSelection, ButtonLabelsStayPressableWhereSelectionIsOn)
{
    int taps = 0;
    TestHost host(VStack({Button("Send", [&] { ++taps; }), Text("Note").onTapGesture([&] { ++taps; })})
                      .textSelection(TextSelectability::enabled));
    host.find(text("Send")).tap();
    host.find(text("Note")).tap();
    EXPECT_EQ(taps, 2);
}
