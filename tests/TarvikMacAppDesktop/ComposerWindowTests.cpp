#include "ApplicationEnvironment.hpp"
#include "DesktopScript.hpp"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <optional>

class ComposerWindow : public PrivateDesktopTest {};

namespace composerWindowTests {

bool names(const QJsonArray& elements, const QString& name)
{
    for (const auto& element : elements)
        if (element.toObject()["name"].toString() == name)
            return true;
    return false;
}

// Whether the library the application keeps under `folder` names `text`.
bool libraryHolds(const QTemporaryDir& folder, const QByteArray& text)
{
    QDirIterator files(folder.path(), {"library*.json"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            return true;
    }
    return false;
}

} // namespace composerWindowTests

using namespace composerWindowTests;

// "-demoComposer" opens the composer window; its model pill opens the model sheet, and a model
// chosen there closes it, shows in the pill with its own default effort and becomes the settings'
// model, kept with the library for the next start.
TEST_F(ComposerWindow, TheModelSheetChangesTheSettingsModel)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QProcess application;
    application.setProcessEnvironment(applicationEnvironment(folder));
    application.setProcessChannelMode(QProcess::ForwardedChannels);
    application.start(TARVIK_VIRUVIREDARO, {"-demoComposer"});
    ASSERT_TRUE(application.waitForStarted());
    std::optional<QJsonArray> shown;
    std::optional<QJsonArray> tree;
    {
        DesktopScript driver("drive_accessible_window.py",
                             {QString::number(application.processId()), "Composer", "press=Model, Claude Opus 5, Fast",
                              "await=Thinking level", "press=Grok 4.3", "await=Model, Grok 4.3, Medium"});
        if (const auto first = driver.waitFor("tree"))
            tree = (*first)["tree"].toArray();
        if (const auto after = driver.waitFor("after"))
            shown = (*after)["after"].toArray();
        else if (const auto error = driver.waitFor("error"))
            ADD_FAILURE() << (*error)["error"].toString().toStdString() << " in "
                          << QJsonDocument(tree.value_or(QJsonArray())).toJson().toStdString();
        else
            ADD_FAILURE() << driver.errors().toStdString();
    }
    // The library is written a moment after the change.
    for (int round = 0; round < 100 && !libraryHolds(folder, "\"Grok 4.3\""); ++round)
        QThread::msleep(100);
    application.terminate();
    EXPECT_TRUE(application.waitForFinished(60'000));
    ASSERT_TRUE(tree);
    EXPECT_TRUE(names(*tree, "Message")) << "the composer's text field";
    ASSERT_TRUE(shown);
    EXPECT_FALSE(names(*shown, "Thinking level")) << "choosing a model closes the sheet";

    EXPECT_TRUE(libraryHolds(folder, "\"Grok 4.3\"")) << "the settings keep the chosen model";
}
