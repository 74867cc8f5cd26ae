// A scrolling transcript of 500 mixed rows at 1240 x 800 points, scale 2: one frame after one row
// changes (rebuild, lay out, repaint what changed; target under 8 ms), and a full repaint from the
// display lists beside the same frame drawn with hand-written QPainter calls (target at most 2x).
// A list of 10,000 rows under a search field: one frame after a keystroke that filters the list,
// and one after a scroll by a screen (target under 8 ms each).
#include "TarvikViews/ImageHost.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include "GuiBenchMain.hpp"
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace tarvik::views;

namespace {

// Measures how long view trees take to draw, using a chat-like transcript and a searchable contact
// list as subjects. Plain model structs hold the data, with tracked fields for what changes during
// a run. View structs point at the models and read them in body(), and a host turns the views into
// a QImage. The views hold raw pointers, so the models must outlive the host that shows them. Each
// benchmark prepares its models outside the timed loop, and main looks up the measured times by
// benchmark name.
struct RowModel {
    int index = 0;
    Tracked<std::string> text;
    Tracked<bool> done{false};
};

// The row's own body reads text and done, while Transcript reads only the untracked index. A
// change to one row's done flag therefore touches a value that this body alone reads.
struct TranscriptRow {
    RowModel* row;
    View body() const
    {
        bool done = row->done.get();
        return HStack(
                   {.alignment = VerticalAlignment::top, .spacing = 10},
                   {Circle()
                        .fill(done ? Color::hex(0x34c759) : Color::hex(0x2a6df4))
                        .frame({.width = 10, .height = 10})
                        .padding(Edge::top, 4),
                    VStack({.alignment = HorizontalAlignment::leading, .spacing = 4},
                           {Text("Agent " + std::to_string(row->index)).font(Font::system(13, Font::Weight::semibold)),
                            Text(row->text.get()).font(Font::system(13)).foregroundStyle(Color::grey(0.25))}),
                    Spacer(),
                    SystemImage(done ? "checkmark.circle.fill" : "ellipsis")
                        .font(Font::system(14))
                        .foregroundStyle(Color::gray)})
            .padding(EdgeInsets{10, 14, 10, 14})
            .background(RoundedRectangle(12).fill(Color::grey(0.96)))
            .overlay(RoundedRectangle(12).strokeBorder(Color::grey(0.88), 1));
    }
};

// Rows are identified by RowModel::index, so indexes must be unique within the vector. The items
// are borrowed pointers; the vector behind `rows` keeps ownership.
struct Transcript {
    std::vector<std::unique_ptr<RowModel>>* rows;
    View body() const
    {
        std::vector<RowModel*> items;
        for (auto& row : *rows)
            items.push_back(row.get());
        return ScrollView(LazyVStack({.alignment = HorizontalAlignment::leading, .spacing = 8},
                                     {ForEach(
                                         items, [](RowModel* row) { return row->index; },
                                         [](RowModel* row) -> View { return TranscriptRow{row}; })})
                              .padding(20))
            .background(Color::white);
    }
};

std::vector<std::unique_ptr<RowModel>> makeRows()
{
    // Holding each model by unique_ptr keeps its address fixed while the vector grows or is moved
    // out to the caller, which the views' raw pointers rely on.
    std::vector<std::unique_ptr<RowModel>> rows;
    for (int i = 0; i < 500; ++i) {
        auto row = std::make_unique<RowModel>();
        row->index = i;
        std::string text = "Row " + std::to_string(i) + ": ";
        // Gives rows different lengths in a repeatable way: the step count runs from 10 to 49 and
        // repeats every 40 rows. Row 1 takes 10 + 7 = 17 steps, row 6 takes 10 + 42 % 40 = 12.
        for (int word = 0; word < 10 + (i * 7) % 40; ++word)
            text += (word % 5 == 0) ? "reviewing " : "the change ";
        row->text = text;
        rows.push_back(std::move(row));
    }
    return rows;
}

void BM_FrameAfterOneRowChanges(benchmark::State& state)
{
    auto rows = makeRows();
    ImageHost host(Transcript{&rows}, {1240, 800}, 2);
    // Draws the whole first frame before timing starts, so the loop measures only the frames that
    // follow a change.
    host.render();
    int flip = 0;
    for (auto _ : state) {
        // Flips the flag on every pass, starting with true because makeRows leaves it false, so no
        // pass sets the value it already had. Row 3 is near the top and so on screen.
        rows[3]->done = (++flip % 2) == 1;
        QImage image = host.render();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_FrameAfterOneRowChanges)->Unit(benchmark::kMillisecond);

void BM_FullRepaintFromDisplayLists(benchmark::State& state)
{
    auto rows = makeRows();
    ImageHost host(Transcript{&rows}, {1240, 800}, 2);
    // Builds and lays out the view graph once. The loop then calls paintGraph on it directly,
    // without another render().
    host.render();
    for (auto _ : state) {
        // 1240 x 800 points at scale 2 make 2480 x 1600 pixels. Creating and clearing the image is
        // timed here and in BM_RawQPainterSameFrame alike, so both carry the same overhead.
        QImage image(2480, 1600, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintGraph(host.graph(), painter, 2);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_FullRepaintFromDisplayLists)->Unit(benchmark::kMillisecond);

// The transcript's visible rows drawn as a hand-written Qt program would: text shaped once into
// layouts kept between frames, then per frame the fills, strokes, text and glyphs at their places.
class RawTranscript {
public:
    // Copies what it needs from the rows into its own layouts and flags, so it keeps no reference
    // to them. All rows are shaped here; draw() shapes nothing.
    explicit RawTranscript(const std::vector<std::unique_ptr<RowModel>>& rows)
    {
        m_title.setFamily("Inter");
        m_title.setPixelSize(13);
        m_title.setWeight(QFont::DemiBold);
        m_body.setFamily("Inter");
        m_body.setPixelSize(13);
        const int icons = QFontDatabase::addApplicationFont(
            "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
        // addApplicationFont returns -1 when the file cannot be loaded; the font is then requested
        // by family name instead.
        m_icon.setFamily(icons >= 0 ? QFontDatabase::applicationFontFamilies(icons).value(0) : "Material Icons");
        m_icon.setPixelSize(17);
        // 1200 is the 1240-point width less 20 of padding on both sides. Taking off the two
        // 14-point insets, the 10-point circle, the 16.8-point icon box and the gaps leaves 1117.2
        // points for text.
        const double textWidth = 1200 - 28 - 10 - 10 - 8 - 16.8 - 10;
        double top = 20;
        for (const auto& row : rows) {
            Row drawn;
            drawn.title = shaped(m_title, QString("Agent %1").arg(row->index), textWidth);
            drawn.text = shaped(m_body, QString::fromStdString(row->text.get()), textWidth);
            drawn.done = row->done.get();
            // The 20 is the top and bottom inset of 10, and the 4 is the gap between title and
            // text. With a title 16 high and text 32 high, the row is 72 high and the next one
            // starts at 20 + 72 + 8 = 100.
            const double height = 20 + drawn.title->boundingRect().height() + 4 + drawn.text->boundingRect().height();
            drawn.frame = QRectF(20, top, 1200, height);
            top += height + 8;
            m_rows.push_back(std::move(drawn));
        }
    }

    void draw(QPainter& painter) const
    {
        // From here on coordinates are in points, and the painter maps them to the doubled pixel
        // size.
        painter.scale(2, 2);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        painter.fillRect(QRectF(0, 0, 1240, 800), Qt::white);
        for (const Row& row : m_rows) {
            // Rows are stored from top to bottom, so the first one starting below the screen ends
            // the loop. A row that is partly visible is still drawn, and the image edge cuts it
            // off.
            if (row.frame.top() > 800)
                break;
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgbF(0.96, 0.96, 0.96));
            painter.drawRoundedRect(row.frame, 12, 12);
            painter.setPen(QPen(QColor::fromRgbF(0.88, 0.88, 0.88), 1));
            painter.setBrush(Qt::NoBrush);
            // A stroke is centred on its path, so moving the path in by half the 1-point pen keeps
            // the border inside the fill. The radius shrinks with it, from 12 to 11.5.
            painter.drawRoundedRect(row.frame.adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
            painter.setPen(Qt::NoPen);
            painter.setBrush(row.done ? QColor(0x34, 0xc7, 0x59) : QColor(0x2a, 0x6d, 0xf4));
            // The 14 from the top is the row's inset of 10 plus the circle's own top padding of 4.
            painter.drawEllipse(QRectF(row.frame.left() + 14, row.frame.top() + 14, 10, 10));
            // 34 is the inset of 14, the circle's 10 and the gap of 10.
            const QPointF textAt(row.frame.left() + 34, row.frame.top() + 10);
            painter.setPen(Qt::black);
            row.title->draw(&painter, textAt);
            painter.setPen(QColor::fromRgbF(0.25, 0.25, 0.25));
            row.text->draw(&painter, textAt + QPointF(0, row.title->boundingRect().height() + 4));
            painter.setPen(Qt::gray);
            painter.setFont(m_icon);
            // Places the icon box against the right inset: for a frame ending at 1220 it starts at
            // 1220 - 14 - 16.8 = 1189.2.
            painter.drawText(QRectF(row.frame.right() - 14 - 16.8, row.frame.top() + 10, 16.8, 16.8), Qt::AlignCenter,
                             QString(QChar(row.done ? 0xe86c : 0xe5d3)));
        }
    }

private:
    struct Row {
        // QTextLayout cannot be copied or moved, so the pointers are what let a Row be moved into
        // the vector.
        std::unique_ptr<QTextLayout> title;
        std::unique_ptr<QTextLayout> text;
        bool done = false;
        QRectF frame;
    };

    // Breaks the text into lines no wider than `width` and stacks them from 0. Each line needs its
    // width set before its height is read and before the next createLine(), since the width
    // decides where the following line begins. An invalid line means the text is used up.
    static std::unique_ptr<QTextLayout> shaped(const QFont& font, const QString& text, double width)
    {
        auto layout = std::make_unique<QTextLayout>(text, font);
        layout->beginLayout();
        double top = 0;
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, top));
            top += line.height();
        }
        layout->endLayout();
        return layout;
    }

    QFont m_title;
    QFont m_body;
    QFont m_icon;
    std::vector<Row> m_rows;
};

void BM_RawQPainterSameFrame(benchmark::State& state)
{
    auto rows = makeRows();
    // Shaping happens here, ahead of the loop, so the timed part is drawing alone.
    const RawTranscript transcript(rows);
    for (auto _ : state) {
        QImage image(2480, 1600, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        transcript.draw(painter);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_RawQPainterSameFrame)->Unit(benchmark::kMillisecond);

// ---- a long list under a search field ----

struct Contacts {
    std::vector<std::string> names;
    // Added to a name's position to give the number shown beside it; it must be the value passed
    // to makeNames for the two numbers to agree.
    std::size_t firstNumber = 0;
    Tracked<std::string> query{""};
};

struct ContactRow {
    // Points into Contacts::names, so that vector must not be changed or replaced while a row is
    // shown.
    const std::string* name;
    std::size_t number;
    View body() const
    {
        return HStack({SystemImage("person.crop.circle").font(Font::system(16)).foregroundStyle(Color::gray),
                       Text(*name).font(Font::system(13)).lineLimit(1), Spacer(),
                       Text("#" + std::to_string(number)).font(Font::system(11)).foregroundStyle(Color::gray)})
            .padding(EdgeInsets{6, 14, 6, 14});
    }
};

struct ContactList {
    Contacts* contacts;
    View body() const
    {
        const std::string query = contacts->query.get();
        std::vector<std::size_t> shown;
        for (std::size_t i = 0; i < contacts->names.size(); ++i) {
            // A case-sensitive substring search over every name; an empty query keeps them all.
            // With numbers from 0 to 9999, "7" keeps the 3,439 names that have a 7 anywhere in
            // their number.
            if (query.empty() || contacts->names[i].find(query) != std::string::npos)
                shown.push_back(i);
        }
        // The row builder captures this pointer by value instead of `this`, so it depends on the
        // Contacts object and not on this view struct.
        const Contacts* list = contacts;
        return VStack({.spacing = 0},
                      {TextField("Search", Binding<std::string>(contacts->query)).padding(10),
                       ScrollView(LazyVStack({.alignment = HorizontalAlignment::leading, .spacing = 0},
                                             {ForEach(
                                                 shown, [](std::size_t i) { return i; },
                                                 [list](std::size_t i) -> View {
                                                     return ContactRow{&list->names[i], list->firstNumber + i};
                                                 })}))})
            .background(Color::white);
    }
};

// Names numbered from `firstNumber`, so that lists made with different first numbers share no text.
std::vector<std::string> makeNames(std::size_t firstNumber = 0)
{
    static const char* first[] = {"Ada", "Grace", "Linus", "Margaret", "Ken", "Barbara", "Dennis", "Frances"};
    static const char* last[] = {"Lovelace", "Hopper", "Torvalds", "Hamilton",
                                 "Thompson", "Liskov", "Ritchie",  "Allen"};
    std::vector<std::string> names;
    // The name pairs repeat every 64 entries, and the number makes each string unique. Entry 9
    // takes first[1] and last[1], followed by firstNumber + 9.
    for (int i = 0; i < 10000; ++i)
        names.push_back(std::string(first[i % 8]) + " " + last[(i / 8) % 8] + " " + std::to_string(firstNumber + i));
    return names;
}

void BM_KeystrokeFiltersTenThousandRows(benchmark::State& state)
{
    Contacts contacts;
    contacts.names = makeNames();
    TestHost host(ContactList{&contacts}, {420, 800});
    host.setScale(2);
    // Adds no text, so the query stays empty. It is the only call that names the search field; the
    // loop types through the host itself.
    host.find(label("Search")).type("");
    host.render();
    int keystroke = 0;
    for (auto _ : state) {
        // Typing a digit narrows the list to a tenth; deleting it brings every row back.
        if (++keystroke % 2 == 1)
            host.type("7");
        else
            host.press(Key::deleteBackward);
        // Narrowing and restoring passes alternate, so the reported time averages the two.
        QImage image = host.render();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_KeystrokeFiltersTenThousandRows)->Unit(benchmark::kMillisecond);

// Every measured frame brings a screen of rows never shown before, in this run or any earlier one
// (the text layout cache is shared by the whole process, and calibration runs would fill it): after
// 200 screens, well before the rows run out, a list of new names and numbers replaces the list,
// outside the timing.
void BM_ScrollTenThousandRowsByAScreen(benchmark::State& state)
{
    // Static, so the count carries on when the library calls this function again. The first list
    // starts at 10000 and the next at 20000, clear of the 0 to 9999 used by the keystroke
    // benchmark.
    static std::size_t listsMade = 0;
    std::unique_ptr<Contacts> contacts;
    std::unique_ptr<TestHost> host;
    auto freshList = [&] {
        // The old host goes first because its view points into the contacts replaced on the next
        // line. Declaring `host` after `contacts` gives the same order when the function ends.
        host.reset();
        contacts = std::make_unique<Contacts>();
        contacts->firstNumber = 10000 * ++listsMade;
        contacts->names = makeNames(contacts->firstNumber);
        host = std::make_unique<TestHost>(ContactList{contacts.get()}, Size{420, 800});
        host->setScale(2);
        host->render();
    };
    freshList();
    int screens = 0;
    for (auto _ : state) {
        // 200 scrolls of 740 points cover 148,000 points, or 14.8 for each of 10,000 rows. A row
        // is taller than that, with 12 points of padding around a 13-point text line, so the list
        // does not run out.
        if (++screens % 200 == 0) {
            state.PauseTiming();
            freshList();
            state.ResumeTiming();
        }
        // The position is the centre of the 420 x 800 host, over the list and not the search field
        // above it.
        host->scroll({210, 400}, 0, 740);
        QImage image = host->render();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ScrollTenThousandRowsByAScreen)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv, [](const BenchmarkTimes& times) {
        // Times are looked up by these strings, so they must match the function names given to
        // BENCHMARK.
        printFrameTarget(times, "BM_FrameAfterOneRowChanges", "frame after one row changes", 8);
        printFrameTarget(times, "BM_KeystrokeFiltersTenThousandRows", "keystroke filtering 10,000 rows", 8);
        printFrameTarget(times, "BM_ScrollTenThousandRowsByAScreen", "scroll of 10,000 rows by a screen", 8);
    });
}
