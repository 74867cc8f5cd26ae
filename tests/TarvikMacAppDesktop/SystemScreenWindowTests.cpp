#include "ApplicationEnvironment.hpp"
#include "DesktopScript.hpp"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>

#include <string>

class SystemScreenWindow : public PrivateDesktopTest {};

namespace systemScreenWindowTests {

void writeFile(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(contents);
}

bool named(const QJsonArray& elements, const QString& name)
{
    for (const auto& value : elements)
        if (value.toObject()["name"].toString() == name)
            return true;
    return false;
}

} // namespace systemScreenWindowTests

using namespace systemScreenWindowTests;

// Started on a project folder with its system screen, signed in with the sign-in this computer keeps:
// the screen lists the folder's components; after a file is edited outside, its staleness line
// builds the brain again from the files as they are now.
TEST_F(SystemScreenWindow, StartsOnAFoldersSystemScreenWhoseStalenessLineRebuildsIt)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString project = folder.filePath("shop");
    writeFile(project + "/src/ui/App.jsx", "import checkout from '../services/checkout';\n");
    writeFile(project + "/src/services/checkout.js", "import cart from '../models/cart';\n");
    writeFile(project + "/src/models/cart.js", "export default {};\n");
    writeFile(folder.filePath("home/.local/share/Tarvik/secrets.json"),
              R"({"app.tarvik.connectors": {"tarvik.account.email": "ada@example.com",
                                            "tarvik.supabase.refresh": "kept"}})");
    QProcessEnvironment environment = applicationEnvironment(folder);
    environment.insert("TARVIK_SECRETS", "file");
    QProcess application;
    application.setProcessEnvironment(environment);
    application.setProcessChannelMode(QProcess::ForwardedChannels);
    application.start(TARVIK_VIRUVIREDARO, {"-project", project, "-screen", "system"});
    ASSERT_TRUE(application.waitForStarted());
    const QString processID = QString::number(application.processId());
    const QString verified = "All verified against working copy";
    {
        DesktopScript reader("drive_accessible_window.py", {processID, "ViruviRedaro", "await=" + verified});
        const auto after = reader.waitFor("after");
        ASSERT_TRUE(after) << reader.errors().toStdString();
        const QJsonArray elements = (*after)["after"].toArray();
        for (const char* shown :
             {"Components: 3 · relations: 2 · active decisions: 0", "Interface", "App", "checkout", "cart"})
            EXPECT_TRUE(named(elements, QString::fromUtf8(shown))) << shown;
    }
    // The model now uses the service too: one relation more once the brain is built again.
    writeFile(project + "/src/models/cart.js", "import checkout from '../services/checkout';\n");
    DesktopScript driver("drive_accessible_window.py",
                         {processID, "ViruviRedaro", "press=" + verified,
                          "await=" + QString::fromUtf8("Components: 3 · relations: 3 · active decisions: 0")});
    EXPECT_TRUE(driver.waitFor("after")) << driver.errors().toStdString();
    application.terminate();
    EXPECT_TRUE(application.waitForFinished(60'000));
}
