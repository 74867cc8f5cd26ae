// Paints the agent portraits ("agent-<slug>.png") of the interface resources, a bust on a coloured
// disc drawn from a few shapes per agent, and the team agents' task pictures
// ("agent-<slug>-task<n>.jpg"), one per starter task: the agent at a desk with the kind of work the
// task is about. Run it after changing a recipe:
//     build/TarvikMacApp/tarvik-portraits TarvikUI/Resources

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Hair is drawn in two passes, behind the head and over it. Only long_, bun and curls have a part
// behind; shaved and sidePart have a front of their own, and the other four share one cap.
enum class Hair { shortCrop, long_, bun, curls, shaved, sidePart };

// What distinguishes one agent's bust from another's. The slug becomes part of the file names, and
// the clothing colour is also the accent of the agent's task pictures.
struct Recipe {
    const char* slug;
    QColor backdrop;
    QColor skin;
    QColor hair;
    Hair hairStyle;
    QColor clothing;
    bool glasses;
};

// Width and height of a bust in pixels. Most positions in paint() are fixed numbers laid out for
// 256, so another value shifts the bust sideways without scaling it.
constexpr int side = 256;

// Draws the hair that the head, neck and clothes must partly cover, so paint() calls it before
// them. It sets only the brush and relies on the caller having turned the pen off.
void paintHairBack(QPainter& painter, const Recipe& recipe, const QRectF& head)
{
    painter.setBrush(recipe.hair);
    switch (recipe.hairStyle) {
    // Reaches from y 62 to 238; the clothes, painted later from y 190, cover much of the lower
    // end.
    case Hair::long_: painter.drawRoundedRect(head.adjusted(-10, 10, 10, 70), 40, 40); break;
    case Hair::curls:
        for (int i = 0; i < 9; ++i) {
            // Nine curls 27 degrees apart, from 162 to 378 degrees. With y growing downwards they
            // pass over the crown: i = 4 gives 270 degrees, the topmost curl, centred at y 48.
            const double angle = 3.14159 * (0.9 + i * 0.15);
            const QPointF centre = head.center() + QPointF(std::cos(angle) * 58, std::sin(angle) * 62);
            painter.drawEllipse(centre, 24, 24);
        }
        break;
    // Centred at y 44 and 24 high each way, so its lower part disappears behind the head, which
    // starts at y 52.
    case Hair::bun: painter.drawEllipse(QPointF(head.center().x(), head.top() - 8), 26, 24); break;
    case Hair::shortCrop:
    case Hair::shaved:
    case Hair::sidePart: break;
    }
}

// Draws the hair that lies over the forehead, so it must follow the face ellipse and come before
// the eyes.
void paintHairFront(QPainter& painter, const Recipe& recipe, const QRectF& head)
{
    painter.setBrush(recipe.hair);
    QPainterPath cap;
    switch (recipe.hairStyle) {
    case Hair::shaved:
        // An alpha of 90 out of 255 lets the skin show through, which makes the hair look closely
        // shaved.
        painter.setBrush(QColor(recipe.hair.red(), recipe.hair.green(), recipe.hair.blue(), 90));
        // Qt counts these angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // From 20 degrees over a span of 140 the chord ends at 160, evenly about the top.
        painter.drawChord(head.adjusted(2, 0, -2, 0), 20 * 16, 140 * 16);
        return;
    case Hair::sidePart:
        // The first curve goes from the left temple over the crown to the right side; the second
        // returns across the forehead to a point high on the left, which gives the slanted fringe.
        cap.moveTo(head.left() - 2, head.center().y() + 4);
        cap.cubicTo(head.left() - 6, head.top() - 20, head.right() + 10, head.top() - 24, head.right() + 2,
                    head.center().y());
        cap.cubicTo(head.right() - 20, head.top() + 22, head.center().x(), head.top() + 30, head.left() + 18,
                    head.top() + 30);
        cap.closeSubpath();
        painter.drawPath(cap);
        return;
    case Hair::shortCrop:
    case Hair::long_:
    case Hair::bun:
    // Slightly larger than the head so that no skin shows around it. The chord from 15 to 165
    // degrees ends near y 95, clear of the eyes, which begin at y 109.
    case Hair::curls: painter.drawChord(head.adjusted(-4, -6, 4, 10), 15 * 16, 150 * 16); return;
    }
}

// Paints one bust from back to front: disc, back hair, clothes, neck, face, front hair, features.
// Each layer hides the overlap of the ones before it, so the order of the calls is part of the
// drawing.
QImage paint(const Recipe& recipe)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, and those outside the disc are not painted later. They
    // must be transparent for the PNG and for the task picture the bust is laid on.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    QPainterPath disc;
    disc.addEllipse(QRectF(0, 0, side, side));
    // The clothes reach down to y 310, past the image; the clip trims them to the edge of the
    // disc.
    painter.setClipPath(disc);
    painter.fillPath(disc, recipe.backdrop);

    // Spans x 78 to 178 and y 52 to 168. Hair and features are placed relative to this box, but
    // clothes and neck are not, so moving it means moving those too.
    const QRectF head(side / 2.0 - 50, 52, 100, 116);
    paintHairBack(painter, recipe, head);

    painter.setBrush(recipe.clothing);
    painter.drawRoundedRect(QRectF(side / 2.0 - 92, 190, 184, 120), 70, 70);
    // A darker skin tone sets the neck off from the face. It runs from y 150 to 200, tucked under
    // the chin and overlapping the clothes by 10.
    painter.setBrush(recipe.skin.darker(112));
    painter.drawRoundedRect(QRectF(side / 2.0 - 20, 150, 40, 50), 14, 14);

    painter.setBrush(recipe.skin);
    painter.drawEllipse(head);
    paintHairFront(painter, recipe, head);

    const QColor ink(40, 34, 38);
    painter.setBrush(ink);
    painter.drawEllipse(QPointF(head.center().x() - 20, head.center().y() + 6), 6, 7);
    painter.drawEllipse(QPointF(head.center().x() + 20, head.center().y() + 6), 6, 7);
    painter.setBrush(QColor(235, 120, 110, 80));
    painter.drawEllipse(QPointF(head.center().x() - 32, head.center().y() + 24), 10, 6);
    painter.drawEllipse(QPointF(head.center().x() + 32, head.center().y() + 24), 10, 6);

    QPen smile(ink, 4, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(smile);
    // From here on only outlines are wanted. With the cheek brush still set, the glasses would be
    // filled and tint the eyes.
    painter.setBrush(Qt::NoBrush);
    // From 200 to 340 degrees is the lower part of the ellipse, centred on 270, so the mouth
    // curves upwards at its ends.
    painter.drawArc(QRectF(head.center().x() - 14, head.center().y() + 20, 28, 18), 200 * 16, 140 * 16);
    if (recipe.glasses) {
        painter.setPen(QPen(ink, 3.5));
        painter.drawEllipse(QPointF(head.center().x() - 20, head.center().y() + 6), 15, 14);
        painter.drawEllipse(QPointF(head.center().x() + 20, head.center().y() + 6), 15, 14);
        // The rims are centred 20 either side of the middle with a radius of 15, so their inner
        // edges lie 5 from it, exactly where the bridge starts and ends.
        painter.drawLine(QPointF(head.center().x() - 5, head.center().y() + 4),
                         QPointF(head.center().x() + 5, head.center().y() + 4));
    }
    return image;
}

// One portrait is written for each entry. The list must not be empty, and its first entry is also
// what recipeOf() falls back to, so reordering it can matter.
const std::vector<Recipe>& recipes()
{
    static const std::vector<Recipe> all{
        {"ambrel", QColor("#F2D7A7"), QColor("#F5CBA7"), QColor("#8E5B3A"), Hair::bun, QColor("#2E4057"), false},
        {"luna", QColor("#C9D7F8"), QColor("#F1C27D"), QColor("#2B2B2B"), Hair::long_, QColor("#5B6C8F"), false},
        {"atlas", QColor("#CDE8D5"), QColor("#C68642"), QColor("#1F1A17"), Hair::shortCrop, QColor("#2F6B4F"), true},
        {"forge", QColor("#F7C6B4"), QColor("#E0AC69"), QColor("#6B3E26"), Hair::shaved, QColor("#A23E2B"), false},
        {"nova", QColor("#E4D2F5"), QColor("#FFDBAC"), QColor("#D98C3F"), Hair::curls, QColor("#6D4C9F"), false},
        {"iris", QColor("#F9E79F"), QColor("#8D5524"), QColor("#111111"), Hair::curls, QColor("#C0392B"), true},
        {"aegis", QColor("#BFD8E0"), QColor("#F3D2B3"), QColor("#B0B0B0"), Hair::sidePart, QColor("#34495E"), true},
        {"mira", QColor("#FAD4E0"), QColor("#E8B98A"), QColor("#4A2C2A"), Hair::bun, QColor("#B03A6F"), false},
        {"product-manager", QColor("#D6EAF8"), QColor("#F0C8A0"), QColor("#3B2F2F"), Hair::sidePart, QColor("#1F618D"),
         false},
        {"growth-strategist", QColor("#D5F5E3"), QColor("#A0662F"), QColor("#1B1B1B"), Hair::shortCrop,
         QColor("#117A65"), false},
        {"graphic-designer", QColor("#FDEBD0"), QColor("#FFE0BD"), QColor("#C0392B"), Hair::long_, QColor("#AF601A"),
         true},
        {"storyteller", QColor("#E8DAEF"), QColor("#D4A373"), QColor("#5D4037"), Hair::curls, QColor("#7D3C98"), false},
        {"research-agent", QColor("#D1F2EB"), QColor("#F5D0B5"), QColor("#2C3E50"), Hair::shortCrop, QColor("#148F77"),
         true},
        {"tutor", QColor("#FCF3CF"), QColor("#9C6B3E"), QColor("#D5D8DC"), Hair::bun, QColor("#B7950B"), true},
        {"social-media-manager", QColor("#FADBD8"), QColor("#FFDFC4"), QColor("#E67E22"), Hair::long_,
         QColor("#CB4335"), false},
        {"seo-agent", QColor("#D6DBDF"), QColor("#C58C5C"), QColor("#17202A"), Hair::shaved, QColor("#283747"), false},
        {"market-researcher", QColor("#D4E6F1"), QColor("#EAC086"), QColor("#4E342E"), Hair::long_, QColor("#2874A6"),
         true},
        {"business-analyst", QColor("#E5E8E8"), QColor("#B07D4F"), QColor("#212121"), Hair::sidePart, QColor("#424949"),
         true},
        {"sales-researcher", QColor("#FDEDEC"), QColor("#FFDBAC"), QColor("#A04000"), Hair::bun, QColor("#922B21"),
         false},
        {"startup-strategist", QColor("#E8F8F5"), QColor("#8D5524"), QColor("#0B0B0B"), Hair::shaved, QColor("#0E6655"),
         false},
        {"video-editor", QColor("#F4ECF7"), QColor("#F1C27D"), QColor("#1C2833"), Hair::curls, QColor("#6C3483"),
         false},
        {"music-producer", QColor("#FEF5E7"), QColor("#6F4E37"), QColor("#111111"), Hair::curls, QColor("#CA6F1E"),
         true},
        {"3d-artist", QColor("#EBF5FB"), QColor("#FFE0BD"), QColor("#7B241C"), Hair::shortCrop, QColor("#1A5276"),
         false},
        {"copywriter", QColor("#FEF9E7"), QColor("#E0AC69"), QColor("#5D4037"), Hair::long_, QColor("#9A7D0A"), true},
        {"brand-designer", QColor("#FDEDEC"), QColor("#C68642"), QColor("#2E2E2E"), Hair::bun, QColor("#B03A2E"),
         false},
        {"data-analyst", QColor("#E9F7EF"), QColor("#F5CBA7"), QColor("#424242"), Hair::shortCrop, QColor("#1E8449"),
         true},
        {"literature-researcher", QColor("#F5EEF8"), QColor("#D2A679"), QColor("#ABB2B9"), Hair::bun, QColor("#5B2C6F"),
         true},
        {"scientific-writer", QColor("#EAF2F8"), QColor("#FFDFC4"), QColor("#6E2C00"), Hair::sidePart,
         QColor("#21618C"), true},
        {"study-planner", QColor("#FCF3CF"), QColor("#A0662F"), QColor("#1B1B1B"), Hair::long_, QColor("#D68910"),
         false},
        {"content-strategist", QColor("#FADBD8"), QColor("#F3D2B3"), QColor("#C0392B"), Hair::curls, QColor("#943126"),
         false},
        {"trend-researcher", QColor("#D1F2EB"), QColor("#E8B98A"), QColor("#17202A"), Hair::sidePart, QColor("#117864"),
         false},
        {"ad-creative", QColor("#FDEBD0"), QColor("#9C6B3E"), QColor("#E67E22"), Hair::shaved, QColor("#BA4A00"),
         false},
        {"analytics-agent", QColor("#D6EAF8"), QColor("#FFDBAC"), QColor("#283747"), Hair::shortCrop, QColor("#2E86C1"),
         true},
    };
    return all;
}

// What a task picture shows on its sheet of paper.
enum class Work { chart, checklist, sketch };

struct TaskPicture {
    const char* slug;
    // The position sets the file number: luna's sketch becomes "agent-luna-task1.jpg" and its
    // checklist "agent-luna-task2.jpg", matching what AgentPictures::task() asks for.
    std::vector<Work> tasks;
};

// The team agents with starter tasks, one picture per starter, in the order of their starters.
const std::vector<TaskPicture>& taskPictures()
{
    static const std::vector<TaskPicture> all{
        {"ambrel", {Work::checklist, Work::chart, Work::sketch}},
        {"luna", {Work::sketch, Work::checklist}},
        {"atlas", {Work::sketch, Work::checklist}},
        {"forge", {Work::checklist, Work::sketch}},
        {"nova", {Work::chart, Work::checklist}},
        {"iris", {Work::checklist, Work::chart}},
        {"aegis", {Work::sketch, Work::chart}},
        {"mira", {Work::checklist, Work::chart}},
    };
    return all;
}

// Compares text rather than pointers, as equal literals need not share an address. An unknown slug
// gets the first recipe, so an agent added to the task list needs a recipe under the same slug to
// appear as itself.
const Recipe& recipeOf(const char* slug)
{
    for (const auto& recipe : recipes())
        if (std::string(recipe.slug) == slug)
            return recipe;
    return recipes().front();
}

// Draws on a sheet that is already painted, with offsets that suit its 230 by 176 size. Pen and
// brush are left changed, so a caller drawing more shapes must set its own.
void paintWork(QPainter& painter, Work work, const QRectF& sheet, const QColor& accent)
{
    painter.setPen(Qt::NoPen);
    switch (work) {
    case Work::chart:
        for (int bar = 0; bar < 5; ++bar) {
            // The remainder scatters the heights without a table: bars 0 to 4 become 26, 62, 98,
            // 44 and 80 high.
            const double height = 26 + 18 * ((bar * 7) % 5);
            painter.setBrush(bar == 3 ? accent : accent.lighter(150));
            // Subtracting the height from a fixed baseline, 24 above the sheet's lower edge, makes
            // the bars grow upwards.
            painter.drawRoundedRect(QRectF(sheet.left() + 26 + bar * 34, sheet.bottom() - 24 - height, 22, height), 4,
                                    4);
        }
        break;
    case Work::checklist:
        for (int line = 0; line < 4; ++line) {
            const double y = sheet.top() + 28 + line * 30;
            // The first two items get the accent colour and read as done, the other two stay grey.
            painter.setBrush(line < 2 ? accent : QColor(0, 0, 0, 30));
            painter.drawEllipse(QPointF(sheet.left() + 34, y + 6), 8, 8);
            painter.setBrush(QColor(0, 0, 0, 40));
            painter.drawRoundedRect(QRectF(sheet.left() + 54, y + 2, 90 + (line % 2) * 40, 9), 4, 4);
        }
        break;
    case Work::sketch:
        painter.setBrush(accent.lighter(160));
        painter.drawRoundedRect(QRectF(sheet.left() + 22, sheet.top() + 24, 80, 60), 8, 8);
        painter.drawRoundedRect(QRectF(sheet.left() + 118, sheet.top() + 24, 80, 60), 8, 8);
        painter.setBrush(accent);
        painter.drawRoundedRect(QRectF(sheet.left() + 70, sheet.top() + 104, 80, 40), 8, 8);
        // Set only after the three boxes, which keeps them without an outline. The two lines join
        // the upper boxes' bottom edges to the top of the lower box.
        painter.setPen(QPen(accent.darker(120), 3, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(sheet.left() + 62, sheet.top() + 84), QPointF(sheet.left() + 100, sheet.top() + 104));
        painter.drawLine(QPointF(sheet.left() + 158, sheet.top() + 84), QPointF(sheet.left() + 120, sheet.top() + 104));
        break;
    }
}

// Composes a sheet of work on the left and the agent's bust on the right over a gradient of the
// agent's backdrop colour.
QImage paintTask(const Recipe& recipe, Work work)
{
    // JPEG stores no transparency, so no alpha channel is needed; the gradient covers the whole
    // image, so no separate fill is either.
    QImage image(480, 240, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient backdrop(0, 0, 480, 240);
    backdrop.setColorAt(0, recipe.backdrop.lighter(108));
    backdrop.setColorAt(1, recipe.backdrop.darker(104));
    painter.fillRect(image.rect(), backdrop);

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 22));
    const QRectF sheet(48, 36, 230, 176);
    // A faint shadow: the sheet's own shape moved down by 5, of which the white sheet leaves just
    // the lower rim visible.
    painter.drawRoundedRect(sheet.translated(0, 5), 14, 14);
    painter.setBrush(QColor(255, 255, 255));
    painter.drawRoundedRect(sheet, 14, 14);
    paintWork(painter, work, sheet, recipe.clothing);

    // The bust is painted afresh, not read from the saved portrait. At 150 pixels it takes x 300
    // to 450, clear of the sheet, which ends at 278.
    const QImage bust = paint(recipe).scaled(150, 150, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    painter.drawImage(QPointF(300, 60), bust);
    return image;
}

} // namespace

// Writes the portraits first, then the task pictures. It returns 2 for a wrong argument count and
// 1 at the first file that cannot be saved, leaving those already written in place. The folder
// must exist, as saving does not create it.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tarvik-portraits <resource folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    for (const auto& recipe : recipes()) {
        const std::string file = folder + "/agent-" + recipe.slug + ".png";
        if (!paint(recipe).save(QString::fromStdString(file), "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
            return 1;
        }
    }
    for (const auto& picture : taskPictures()) {
        for (std::size_t task = 0; task < picture.tasks.size(); ++task) {
            const std::string file = folder + "/agent-" + picture.slug + "-task" + std::to_string(task + 1) + ".jpg";
            if (!paintTask(recipeOf(picture.slug), picture.tasks[task]).save(QString::fromStdString(file), "JPG", 85)) {
                std::fprintf(stderr, "cannot write %s\n", file.c_str());
                return 1;
            }
        }
    }
    return 0;
}
