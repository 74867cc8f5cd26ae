#include "ApplicationEnvironment.hpp"
#include "DesktopScript.hpp"

#include <QJsonArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

class GalleryWindow : public PrivateDesktopTest {};

namespace {

QJsonObject elementNamed(const QJsonArray& elements, const QString& name)
{
    for (const auto& element : elements)
        if (element.toObject()["name"].toString() == name)
            return element.toObject();
    return {};
}

} // namespace

// "-demoCharacters" opens the characters page in a window of its own beside the main window; the
// large character of the first look is a button that switches the agent between idle and working.
TEST_F(GalleryWindow, TheCharactersPageOpensAndItsLargeCharacterSwitchesWorking)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QProcessEnvironment environment = applicationEnvironment(folder);
    QProcess application;
    application.setProcessEnvironment(environment);
    application.setProcessChannelMode(QProcess::ForwardedChannels);
    application.start(TARVIK_VIRUVIREDARO, {"-demoCharacters"});
    ASSERT_TRUE(application.waitForStarted());

    // Luna, the first look of the palette, is the "Designer".
    DesktopScript reader("read_accessible_tree.py",
                         {QString::number(application.processId()), "Characters", "Designer, Designer"});
    const auto tree = reader.waitFor("tree");
    ASSERT_TRUE(tree) << reader.errors().toStdString();
    const QJsonArray elements = (*tree)["tree"].toObject()["children"].toArray();
    const QJsonObject large = elementNamed(elements, "Designer, Designer");
    EXPECT_EQ(large["description"].toString(), "Idle");
    EXPECT_TRUE(large["actions"].toArray().contains("Press"));

    ASSERT_TRUE(reader.waitFor("pressed")) << reader.errors().toStdString();
    const auto changed = reader.waitFor("changed");
    ASSERT_TRUE(changed) << reader.errors().toStdString();
    EXPECT_EQ((*changed)["changed"].toString(), "Working");

    application.terminate();
    ASSERT_TRUE(application.waitForFinished(60'000));
    EXPECT_EQ(application.exitCode(), 0);
}
