#pragma once

#include "ApplicationEnvironment.hpp"
#include "TarvikMacApp/AccountStore/OrbAuth.hpp"
#include "TarvikPlatform/FileSecretStore.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <filesystem>
#include <optional>
#include <string>

// The local backend in replay mode: providers and the generation service answered from the shipped
// recordings, sign-in codes printed on its console.
class ReplayBackend {
public:
    explicit ReplayBackend(const QTemporaryDir& folder)
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(TARVIK_BACKEND, {"--port", "0", "--data", folder.filePath("backend"), "--replay",
                                         QString(TARVIK_SOURCE_DIR) + "/TarvikBackend/Replays"});
        const QRegularExpression listening("listening on (http://\\S+)\\s+Publishable key: (\\S+)");
        while (m_process.waitForReadyRead(30'000)) {
            m_said += m_process.readAll();
            if (const auto found = listening.match(QString::fromUtf8(m_said)); found.hasMatch()) {
                m_address = found.captured(1);
                m_key = found.captured(2);
                return;
            }
        }
    }
    ~ReplayBackend()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    ReplayBackend(const ReplayBackend&) = delete;
    ReplayBackend& operator=(const ReplayBackend&) = delete;

    // Empty when it did not start.
    const QString& address() const { return m_address; }

    // Signs `email` in with the code the backend prints and keeps the session where the
    // application looks for it in `folder` (a file of secrets, as TARVIK_SECRETS=file asks), so that
    // the application starts signed in. Empty when it worked, else what went wrong.
    QString signIn(const QTemporaryDir& folder, const QString& email)
    {
        if (!post("/auth/v1/otp", {{"email", email}, {"create_user", true}}))
            return "the backend did not take the request for a code";
        const QRegularExpression printed("Sign-in code for " + QRegularExpression::escape(email) + ": (\\d+)");
        QString code;
        QElapsedTimer waited;
        waited.start();
        while (code.isEmpty() && waited.elapsed() < 30'000) {
            if (const auto found = printed.match(QString::fromUtf8(m_said)); found.hasMatch())
                code = found.captured(1);
            else if (m_process.waitForReadyRead(1'000))
                m_said += m_process.readAll();
        }
        if (code.isEmpty())
            return "the backend printed no code";
        const QString verified =
            post("/auth/v1/verify", {{"email", email}, {"token", code}, {"type", "email"}}).value_or(QString());
        const QString refresh = QJsonDocument::fromJson(verified.toUtf8())["refresh_token"].toString();
        if (refresh.isEmpty())
            return "the code was not taken: " + verified;
        const QString keeps = folder.filePath("home/.local/share/Tarvik");
        if (!QDir().mkpath(keeps))
            return "cannot make " + keeps;
        tarvik::FileSecretStore secrets(std::filesystem::path(keeps.toStdString()) / "secrets.json");
        const std::string service(TarvikKeychain::service);
        secrets.set(service, TarvikOrbAuth::emailAccount, email.toStdString());
        secrets.set(service, TarvikOrbAuth::refreshAccount, refresh.toStdString());
        return {};
    }

    // The application's environment in `folder`, talking to this backend, its secrets kept in a file.
    QProcessEnvironment environment(const QTemporaryDir& folder) const
    {
        QProcessEnvironment environment = applicationEnvironment(folder);
        environment.insert("TARVIK_SECRETS", "file");
        environment.insert("TARVIK_BACKEND_URL", m_address);
        environment.insert("TARVIK_BACKEND_KEY", m_key);
        environment.insert("TMPDIR", folder.path());
        return environment;
    }

private:
    // The answer's body; none when the request could not be made.
    std::optional<QString> post(const QString& path, const QJsonObject& body) const
    {
        QProcess curl;
        curl.start("curl", {"-s", "-X", "POST", "-H", "apikey: " + m_key, "-H", "content-type: application/json",
                            "--data-binary", QString::fromUtf8(QJsonDocument(body).toJson()), m_address + path});
        if (!curl.waitForFinished(30'000) || curl.exitCode() != 0)
            return std::nullopt;
        return QString::fromUtf8(curl.readAllStandardOutput());
    }

    QProcess m_process;
    QByteArray m_said;
    QString m_address;
    QString m_key;
};
