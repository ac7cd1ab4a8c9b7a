/*
 * Pushes file data to the disk and swaps finished files into place, with a Win32 and a POSIX body
 * for each step. For a file still being written, openForWriteOut gives a second handle that
 * startWriteOut and finishWriteOut use on byte ranges, syncData gives the verdict on, and
 * closeWriteOut ends. syncFile does open, flush and close in one call. Handles travel as qintptr,
 * with -1 meaning none on both systems.
 */
#include "platform.h"

#include <QFile>
#include <QtGlobal>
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
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace
{
// Goes through wide characters on Windows, so names outside the ANSI code page survive. Elsewhere
// it uses the same encodeName bytes as the open calls here, so a rename reaches the same file.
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
    // FlushFileBuffers needs write access, hence GENERIC_WRITE. All three share modes are granted
    // so that a handle already open for writing does not make this open fail.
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
    // The error is read before close, which may overwrite errno.
    if (!synced) {
        *error = qt_error_string(errno);
    }
    ::close(fd);
    return synced;
#endif
}

qintptr openForWriteOut(const QString &path, QString *error)
{
#ifdef Q_OS_WIN
    const HANDLE handle = ::CreateFileW(reinterpret_cast<LPCWSTR>(path.utf16()), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        *error = qt_error_string(static_cast<int>(::GetLastError()));
        return -1;
    }
    return reinterpret_cast<qintptr>(handle);
#else
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = qt_error_string(errno);
    }
    // A failed open already returned -1, the value closeWriteOut treats as none.
    return fd;
#endif
}

void closeWriteOut(qintptr handle)
{
    if (handle == -1) {
        return;
    }
#ifdef Q_OS_WIN
    ::CloseHandle(reinterpret_cast<HANDLE>(handle));
#else
    ::close(static_cast<int>(handle));
#endif
}

void startWriteOut(qintptr handle, qint64 offset, qint64 length)
{
#ifdef Q_OS_WIN
    Q_UNUSED(handle);
    Q_UNUSED(offset);
    Q_UNUSED(length);
#else
    // Errors surface at the final sync, which is the one that decides.
    (void)::sync_file_range(static_cast<int>(handle), offset, length, SYNC_FILE_RANGE_WRITE);
#endif
}

void finishWriteOut(qintptr handle, qint64 offset, qint64 length)
{
#ifdef Q_OS_WIN
    Q_UNUSED(handle);
    Q_UNUSED(offset);
    Q_UNUSED(length);
#else
    // The three flags wait for writing already under way, start pages dirtied since, then wait for
    // those too. This must precede DONTNEED, which drops only clean pages. A length of 0 means up
    // to the end of the file in both calls.
    const int fd = static_cast<int>(handle);
    (void)::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    (void)::posix_fadvise(fd, offset, length, POSIX_FADV_DONTNEED);
#endif
}

bool syncData(qintptr handle, QString *error)
{
#ifdef Q_OS_WIN
    if (!::FlushFileBuffers(reinterpret_cast<HANDLE>(handle))) {
        *error = qt_error_string(static_cast<int>(::GetLastError()));
        return false;
    }
    return true;
#else
    if (::fdatasync(static_cast<int>(handle)) != 0) {
        *error = qt_error_string(errno);
        return false;
    }
    return true;
#endif
}

// With a 4 MiB threshold, a 2 MiB block can come from the heap, while a 5 MiB one is still mapped
// separately.
void keepStreamingBuffers()
{
#ifdef Q_OS_WIN
    // Nothing to do: the heap's low-fragmentation front end keeps freed blocks for reuse.
#elif defined(__GLIBC__)
    // Above the reply's 1 MiB read buffer and a socket's worth of data, with room for a few
    // blocks freed at the top of a heap before it is trimmed.
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 16 * 1024 * 1024);
#endif
}

bool replaceFile(const QString &from, const QString &to, QString *error)
{
    // std::filesystem::rename is rename(2) on Linux and MoveFileExW with
    // MOVEFILE_REPLACE_EXISTING on Windows.
    std::error_code ec;
    std::filesystem::rename(nativePath(from), nativePath(to), ec);
    // The error pointer may be null here, unlike in the sync and open functions, which write
    // through it unchecked.
    if (ec && error) {
        *error = QString::fromStdString(ec.message());
    }
    return !ec;
}
}
