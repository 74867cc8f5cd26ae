/*
 * Runs open and save panels as Qt file dialogs and turns the MIME types a caller allows into the
 * name filters those dialogs understand. withFilePanels() puts panel functions into an
 * environment, and these reach the current shared FilePanels when called. Both panels block until
 * the dialog closes and return no value when it is dismissed. The shared instance has no lock, so
 * replacing it must not overlap with its use on another thread.
 */
#include "TarvikViews/FilePanels.hpp"

#include <QFileDialog>
#include <QMimeDatabase>

namespace tarvik::views {

namespace {

std::shared_ptr<FilePanels>& sharedPanels()
{
    static std::shared_ptr<FilePanels> panels = std::make_shared<QtFilePanels>();
    return panels;
}

// The MIME types `pattern` stands for: itself, or every known type of a family ("image/*").
QList<QMimeType> typesFor(const QString& pattern)
{
    QMimeDatabase database;
    if (!pattern.endsWith(QStringLiteral("/*"))) {
        QMimeType type = database.mimeTypeForName(pattern);
        return type.isValid() ? QList<QMimeType>{type} : QList<QMimeType>{};
    }
    const QString family = pattern.chopped(1);
    QList<QMimeType> types;
    for (const QMimeType& type : database.allMimeTypes()) {
        // A type without glob patterns would add nothing to a name filter.
        if (type.name().startsWith(family) && !type.globPatterns().isEmpty())
            types.push_back(type);
    }
    return types;
}

QStringList qtNameFilters(const std::vector<std::string>& contentTypes)
{
    QStringList filters;
    for (const std::string& filter : nameFiltersFor(contentTypes))
        filters.push_back(QString::fromStdString(filter));
    return filters;
}

// With no usable filter the dialog keeps its own, so content types unknown to the MIME database
// leave the files unrestricted.
void configure(QFileDialog& dialog, const std::vector<std::string>& contentTypes, const std::string& prompt)
{
    const QStringList filters = qtNameFilters(contentTypes);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    if (!prompt.empty())
        dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(prompt));
}

std::vector<std::string> chosenPaths(const QFileDialog& dialog)
{
    std::vector<std::string> paths;
    for (const QString& file : dialog.selectedFiles())
        paths.push_back(file.toStdString());
    return paths;
}

} // namespace

FilePanels& FilePanels::shared()
{
    return *sharedPanels();
}

// Must not be null, because shared() dereferences the slot without a check.
void FilePanels::setShared(std::shared_ptr<FilePanels> panels)
{
    sharedPanels() = std::move(panels);
}

// Panels already set in the environment are kept. The added functions look up FilePanels::shared()
// at each call, so a later setShared() also affects environments built earlier.
EnvironmentValues withFilePanels(EnvironmentValues environment)
{
    if (!environment.get<OpenPanelKey>())
        environment = environment.with<OpenPanelKey>(
            [](const OpenPanelOptions& options) { return FilePanels::shared().runOpenPanel(options); });
    if (!environment.get<SavePanelKey>())
        environment = environment.with<SavePanelKey>(
            [](const SavePanelOptions& options) { return FilePanels::shared().runSavePanel(options); });
    return environment;
}

std::vector<std::string> nameFiltersFor(const std::vector<std::string>& contentTypes)
{
    QStringList patterns;
    QStringList names;
    for (const std::string& contentType : contentTypes) {
        for (const QMimeType& type : typesFor(QString::fromStdString(contentType))) {
            for (const QString& glob : type.globPatterns()) {
                // Types can share a glob, and each should appear once in the filter.
                if (!patterns.contains(glob))
                    patterns.push_back(glob);
            }
            names.push_back(type.comment());
        }
    }
    if (patterns.isEmpty())
        return {};
    const QString title = names.size() == 1 ? names.front() : QStringLiteral("Allowed files");
    return {QStringLiteral("%1 (%2)").arg(title, patterns.join(QLatin1Char(' '))).toStdString()};
}

std::optional<std::vector<std::string>> QtFilePanels::runOpenPanel(const OpenPanelOptions& options)
{
    QFileDialog dialog;
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Directory mode applies only when files cannot be chosen; otherwise the multiple-selection
    // option picks between the two file modes.
    if (options.canChooseDirectories && !options.canChooseFiles)
        dialog.setFileMode(QFileDialog::Directory);
    else
        dialog.setFileMode(options.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    configure(dialog, options.allowedContentTypes, options.prompt);
    if (!options.message.empty())
        dialog.setWindowTitle(QString::fromStdString(options.message));
    if (options.directory)
        dialog.setDirectory(QString::fromStdString(*options.directory));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return chosenPaths(dialog);
}

std::optional<std::string> QtFilePanels::runSavePanel(const SavePanelOptions& options)
{
    QFileDialog dialog;
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt's read-only option turns off the dialog's New Folder action, hence the negation.
    dialog.setOption(QFileDialog::ReadOnly, !options.canCreateDirectories);
    dialog.selectFile(QString::fromStdString(options.nameFieldStringValue));
    configure(dialog, options.allowedContentTypes, options.prompt);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    std::vector<std::string> paths = chosenPaths(dialog);
    // Calling front() on an empty vector is undefined, so an empty selection counts as a cancelled
    // panel.
    if (paths.empty())
        return std::nullopt;
    return paths.front();
}

} // namespace tarvik::views
