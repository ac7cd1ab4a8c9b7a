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

// Waits until the file's data is on the disk, so that a power cut cannot leave a short or
// empty file under a name that says it is complete. Slow for a large file: call it off the
// UI thread.
bool syncFile(const QString &path, QString *error);
// A file opened a second time, only to push its data to the disk from a worker thread while
// the transfer keeps writing through its own handle; -1 when it cannot be opened.
[[nodiscard]] qintptr openForWriteOut(const QString &path, QString *error);
void closeWriteOut(qintptr handle);
// Starts writing these bytes to the disk without waiting for them (sync_file_range on Linux;
// Windows has no such call and its lazy writer starts on its own, so nothing happens there).
void startWriteOut(qintptr handle, qint64 offset, qint64 length);
// Waits until these bytes are written and drops them from the page cache, so that a long
// download does not push everything else out of memory (Linux; nothing on Windows).
void finishWriteOut(qintptr handle, qint64 offset, qint64 length);
// Waits until the file's data and size are on the disk (fdatasync, FlushFileBuffers).
bool syncData(qintptr handle, QString *error);
// A download hands blocks of up to a few MiB from the network thread to the transfer, which
// frees each at once. The C library's default gives such memory back to the system almost at
// once and faults it in again, page by page, for the next block: half the transfer's time.
// From the first download on, blocks of that size come from and go back to the heap (glibc;
// the Windows heap keeps freed blocks on its own). releaseFreeMemory still returns them.
void keepStreamingBuffers();

// Puts `from` in place of `to` in one step (rename(2), MoveFileEx with replace): a reader of
// `to` sees the old file or the whole new one, never a half-written one.
bool replaceFile(const QString &from, const QString &to, QString *error);

// A desktop notification through the system's notification service (the freedesktop
// notification interface on Linux, a tray balloon on Windows). False when none answers.
bool showNotification(const QString &title, const QString &text);
// Tests catch notifications instead of showing them; an empty function restores the real one.
using Notifier = std::function<bool(const QString &title, const QString &text)>;
void setNotifierForTesting(Notifier notifier);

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
