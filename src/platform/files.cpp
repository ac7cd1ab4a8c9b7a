#include "platform.h"

#include <QFile>
#include <cerrno>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace
{
std::filesystem::path nativePath(const QString &path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}
}

namespace Platform
{
bool syncFile(const QString &path, QString *error)
{
#ifdef Q_OS_WIN
    const HANDLE handle = ::CreateFileW(reinterpret_cast<LPCWSTR>(path.utf16()), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        *error = qt_error_string(static_cast<int>(::GetLastError()));
        return false;
    }
    const bool synced = ::FlushFileBuffers(handle);
    if (!synced) {
        *error = qt_error_string(static_cast<int>(::GetLastError()));
    }
    ::CloseHandle(handle);
    return synced;
#else
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = qt_error_string(errno);
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    if (!synced) {
        *error = qt_error_string(errno);
    }
    ::close(fd);
    return synced;
#endif
}

bool replaceFile(const QString &from, const QString &to, QString *error)
{
    // std::filesystem::rename is rename(2) on Linux and MoveFileExW with
    // MOVEFILE_REPLACE_EXISTING on Windows.
    std::error_code ec;
    std::filesystem::rename(nativePath(from), nativePath(to), ec);
    if (ec && error) {
        *error = QString::fromStdString(ec.message());
    }
    return !ec;
}
}
