/*
 * Hands files, folders and addresses to the desktop, and wraps the clipboard and the documents
 * folder. Each of the three open functions asks testLauncher first and returns its result
 * unchanged; the system is reached only when no function is set there.
 */
#include "platform.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace
{
// Built on first use, so it does not depend on the order in which static objects are initialised.
// An empty function tests false, which is how the real launcher is restored.
Platform::Launcher &testLauncher()
{
    static Platform::Launcher launcher;
    return launcher;
}
}

namespace Platform
{
void setLauncherForTesting(Launcher launcher)
{
    testLauncher() = std::move(launcher);
}

bool openFile(const QString &path)
{
    // A relative path is resolved against the current directory first, since the program that
    // opens the URL may run in another one.
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    if (testLauncher()) {
        return testLauncher()(LaunchKind::File, url);
    }
    // ShellExecute on Windows, xdg-open elsewhere: both pick the associated program.
    return QDesktopServices::openUrl(url);
}

bool openFolder(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (testLauncher()) {
        return testLauncher()(LaunchKind::Folder, QUrl::fromLocalFile(absolute));
    }
#ifdef Q_OS_WIN
    // The path is one argument of its own; no command line is ever assembled from it.
    return QProcess::startDetached(u"explorer"_s, { QDir::toNativeSeparators(absolute) });
#else
    return QDesktopServices::openUrl(QUrl::fromLocalFile(absolute));
#endif
}

bool openUrl(const QUrl &url)
{
    if (testLauncher()) {
        return testLauncher()(LaunchKind::Url, url);
    }
    return QDesktopServices::openUrl(url);
}

void copyToClipboard(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(text);
    }
}

QString clipboardText()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // An empty result means either no clipboard or no text on it; callers cannot tell which.
    return clipboard ? clipboard->text() : QString();
}

QString documentsDir()
{
#ifdef Q_OS_WIN
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
#else
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
#endif
}
}
