/*
 * Finds this process's TCP connections by walking its open descriptors in /proc/self/fd and
 * comparing port numbers, then tests or shuts down a connection by descriptor. The two lookups
 * share forEachConnection and differ only in what they do with each match. They return plain
 * descriptor numbers and take no ownership. Outside Linux the same functions find nothing and do
 * nothing.
 */
#include "serversockets.h"

#ifdef __linux__
#include <cstdlib>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace serversockets
{

#ifdef __linux__

namespace
{

// Ports are converted from network to host byte order. Other families, such as Unix sockets, give
// -1, which matches no real port.
int portOf(const sockaddr_storage &addr)
{
    if (addr.ss_family == AF_INET) {
        return ntohs(reinterpret_cast<const sockaddr_in &>(addr).sin_port);
    }
    if (addr.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6 &>(addr).sin6_port);
    }
    return -1;
}

// Calls f(fd, peerPort) for each connected TCP socket bound to localPort.
template<class F>
void forEachConnection(int localPort, F f)
{
    DIR *dir = opendir("/proc/self/fd");
    if (!dir) {
        return;
    }
    const int own = dirfd(dir);
    while (const dirent *entry = readdir(dir)) {
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        // Skips "." and "..", which aren't numbers, and the descriptor opendir itself uses for
        // this listing.
        if (end == entry->d_name || *end != '\0' || fd == own) {
            continue;
        }
        struct stat st
        {
        };
        if (fstat(int(fd), &st) != 0 || !S_ISSOCK(st.st_mode)) {
            continue;
        }
        sockaddr_storage local {};
        sockaddr_storage peer {};
        socklen_t localLen = sizeof local;
        socklen_t peerLen = sizeof peer;
        if (getsockname(int(fd), reinterpret_cast<sockaddr *>(&local), &localLen) != 0 || portOf(local) != localPort) {
            continue;
        }
        if (getpeername(int(fd), reinterpret_cast<sockaddr *>(&peer), &peerLen) != 0) {
            continue; // the listening socket
        }
        f(int(fd), portOf(peer));
    }
    closedir(dir);
}

} // namespace

std::vector<int> acceptedConnections(int localPort)
{
    std::vector<int> fds;
    forEachConnection(localPort, [&](int fd, int) {
        fds.push_back(fd);
    });
    return fds;
}

int findConnection(int localPort, int remotePort)
{
    int found = -1;
    forEachConnection(localPort, [&](int fd, int peerPort) {
        if (peerPort == remotePort) {
            found = fd;
        }
    });
    return found;
}

bool peerClosed(int fd)
{
    pollfd p { fd, POLLIN | POLLRDHUP, 0 };
    // The zero timeout makes this a snapshot that never waits; no event means the peer is still
    // there.
    if (poll(&p, 1, 0) <= 0) {
        return false;
    }
    if (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) {
        return true;
    }
    char byte = 0;
    // Peeking leaves the byte for the real reader. A result of 0 is end of stream, while -1 just
    // means nothing could be read now.
    return recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

void shutdownConnection(int fd)
{
    // The descriptor stays open, so its number can't be reused before its owner closes it.
    shutdown(fd, SHUT_RDWR);
}

#else

std::vector<int> acceptedConnections(int)
{
    return {};
}

int findConnection(int, int)
{
    return -1;
}

bool peerClosed(int)
{
    return false;
}

void shutdownConnection(int) { }

#endif

} // namespace serversockets
