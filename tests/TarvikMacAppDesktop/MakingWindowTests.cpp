/*
 * Runs the application as separate processes against a local replay backend and checks one made
 * presentation from request to stored item. A first process takes the provider key on its standard
 * input, a second makes and saves the deck, and a third lists it. They share nothing but one
 * temporary folder and one environment, so whatever a later process shows must have been kept on
 * disk by an earlier one.
 */
#include "DesktopScript.hpp"
#include "ReplayBackend.hpp"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <optional>
#include <string>

class MakingWindow : public PrivateDesktopTest {};

namespace makingWindowTests {

// Where the application keeps its Kie.ai key and its library: the test's folder, the stand-in as
// the service.
QProcessEnvironment makingEnvironment(const QTemporaryDir& folder, const ReplayBackend& backend)
{
    QProcessEnvironment environment = backend.environment(folder);
    // Built on the backend's address, so the backend must have announced itself first; with an
    // empty address this would be just "/kie".
    environment.insert("TARVIK_KIE_API", backend.address() + "/kie");
    return environment;
}

bool shows(const QJsonArray& elements, const QString& name)
{
    for (const auto& element : elements)
        if (element.toObject()["name"].toString() == name)
            return true;
    return false;
}

} // namespace makingWindowTests

using namespace makingWindowTests;

// "-make presentation" with a request writes the deck through the service's stand-in and shows it
// in its card; saving it keeps it in the library, whose screen then lists it.
TEST_F(MakingWindow, APresentationIsMadeShownAndKeptInTheLibrary)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ReplayBackend backend(folder);
    ASSERT_FALSE(backend.address().isEmpty());
    const QProcessEnvironment environment = makingEnvironment(folder, backend);

    QProcess keeping;
    keeping.setProcessEnvironment(environment);
    keeping.start(TARVIK_VIRUVIREDARO, {"-providerkey", "kie"});
    keeping.write("kie-own-key\n");
    // Closing the channel marks the end of the input, so a reader that waits for it does not hang
    // until the timeout below.
    keeping.closeWriteChannel();
    ASSERT_TRUE(keeping.waitForFinished(60'000));
    ASSERT_EQ(keeping.exitCode(), 0) << keeping.readAll().toStdString();

    // ASSERT macros return void and cannot be used in a lambda that returns a value, so a failed
    // run gives nullopt and the caller asserts on it.
    const auto run = [&](const QStringList& arguments, const QStringList& steps) -> std::optional<QJsonArray> {
        QProcess application;
        application.setProcessEnvironment(environment);
        application.setProcessChannelMode(QProcess::ForwardedChannels);
        application.start(TARVIK_VIRUVIREDARO, arguments);
        if (!application.waitForStarted())
            return std::nullopt;
        std::optional<QJsonArray> shown;
        {
            // The inner scope destroys the driver before the application it is attached to is
            // terminated.
            DesktopScript driver("drive_accessible_window.py",
                                 QStringList{QString::number(application.processId()), "Make"} + steps);
            if (const auto after = driver.waitFor("after"))
                shown = (*after)["after"].toArray();
            else
                ADD_FAILURE() << driver.errors().toStdString();
        }
        application.terminate();
        EXPECT_TRUE(application.waitForFinished(60'000));
        return shown;
    };
    const auto made = run({"-make", "presentation", "Q3 review"},
                          {"await=Replayed deck", "await=1 of 4", "press=Save", "await=Saved"});
    ASSERT_TRUE(made);
    EXPECT_TRUE(shows(*made, "This deck is a replay: no live model wrote it."));

    // The next start of the window lists it on its library screen.
    const auto listed = run({"-make"}, {"press=Library", "await=Search made things", "await=Replayed deck"});
    ASSERT_TRUE(listed);

    // Read after both windows have ended; exactly one item also shows that the second start added
    // no duplicate.
    QFile defaults(folder.filePath("home/.config/ViruviRedaro/ViruviRedaro.json"));
    ASSERT_TRUE(defaults.open(QIODevice::ReadOnly)) << defaults.fileName().toStdString();
    const QJsonArray items = QJsonDocument::fromJson(defaults.readAll())["tarvik.library.items"].toArray();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]["title"].toString(), "Replayed deck");
    EXPECT_EQ(items[0]["tool"].toString(), "presentation");
    EXPECT_EQ(items[0]["sourceTitle"].toString(), "Q3 review");
}
