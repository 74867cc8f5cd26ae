#pragma once

#include <QProcessEnvironment>
#include <QTemporaryDir>

// The environment the application starts in for a desktop test: everything it keeps lies in the
// test's own folder, and nothing answers at the backend's address.
inline QProcessEnvironment applicationEnvironment(const QTemporaryDir& folder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TARVIK_HOME", folder.filePath("home"));
    environment.insert("XDG_RUNTIME_DIR", folder.path());
    environment.insert("TARVIK_BACKEND_URL", "http://127.0.0.1:9");
    return environment;
}
