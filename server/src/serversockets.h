#pragma once

#include <vector>

// cpp-httplib hands route handlers no socket, yet two things need one: a stalled body must
// notice when its client goes away, and stop() must not wait for idle keep-alive connections to
// time out. Both find the accepted connection among the process's sockets by its ports.
namespace serversockets
{

// Connected sockets whose local port is `localPort` (the connections the service accepted).
std::vector<int> acceptedConnections(int localPort);
// The accepted connection from the peer port, or -1.
int findConnection(int localPort, int remotePort);
// True once the peer has closed its side (or the connection failed).
bool peerClosed(int fd);
// Wakes whatever waits on the connection; the worker then ends it.
void shutdownConnection(int fd);

} // namespace serversockets
