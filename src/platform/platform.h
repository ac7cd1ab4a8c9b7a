#pragma once

#include <QString>
#include <QUrl>
#include <functional>

// Everything the program asks of the operating system, in one place. Each operation has a
// Windows branch (the product's platform) and a Linux branch (where it is developed and
// tested). Nothing here goes through a shell.
namespace Platform
{
// Opens a document with its associated program.
bool openFile(const QString &path);
// Shows a folder in the file manager ("explorer" on Windows).
bool openFolder(const QString &path);
// Opens an address in the default browser; false when no launcher exists.
bool openUrl(const QUrl &url);
// Places text on the clipboard.
void copyToClipboard(const QString &text);
[[nodiscard]] QString clipboardText();
// The user's documents folder.
[[nodiscard]] QString documentsDir();

// Tests replace the launcher so that nothing is really opened; every openFile, openFolder
// and openUrl call goes through it. Pass an empty function to restore the real one.
enum class LaunchKind {
    File,
    Folder,
    Url,
};
using Launcher = std::function<bool(LaunchKind, const QUrl &)>;
void setLauncherForTesting(Launcher launcher);
}
