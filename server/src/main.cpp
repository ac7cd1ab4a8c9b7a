/*
 * Starts the local service from LUMORA_SERVER_* environment variables, prints its address on
 * stdout once it is up, then sleeps until SIGINT or SIGTERM and stops it. A bad port exits with 2,
 * a failed start with 1.
 */
#include "localservice.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <string>

namespace
{

// A variable that is set but empty counts as unset, so the port text below is never empty.
std::string env(const char *name, const std::string &fallback = {})
{
    const char *value = std::getenv(name);
    return value && *value ? std::string(value) : fallback;
}

} // namespace

int main()
{
    // Block the stop signals before any worker thread exists, so every thread inherits the mask
    // and only sigwait below receives them.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    LocalService::Options options;
    options.host = env("LUMORA_SERVER_HOST", options.host);
    const std::string port = env("LUMORA_SERVER_PORT", "0");
    char *end = nullptr;
    const long portNumber = std::strtol(port.c_str(), &end, 10);
    if (*end != '\0' || portNumber < 0 || portNumber > 65535) {
        std::fprintf(stderr, "lumora-server: LUMORA_SERVER_PORT must be a port number (0 picks a free one), not %s\n", port.c_str());
        return 2;
    }
    options.port = int(portNumber);
    options.databasePath = env("LUMORA_SERVER_DB");
    options.dataDir = env("LUMORA_SERVER_DATA", options.dataDir);
    options.certFile = env("LUMORA_SERVER_CERT");
    options.keyFile = env("LUMORA_SERVER_KEY");
    options.publicOrigin = env("LUMORA_SERVER_PUBLIC_ORIGIN");
    if (const std::string threads = env("LUMORA_SERVER_THREADS"); !threads.empty()) {
        // atoi gives 0 for text that is not a number, so "abc" and "0" both end up as one thread.
        options.workerThreads = std::max(1, std::atoi(threads.c_str()));
    }

    LocalService service(options);
    if (service.start() < 0) {
        return 1;
    }
    std::printf("LISTENING %s\n", service.apiBase().c_str());
    // A piped stdout is fully buffered, so without the flush a waiting reader would not see the
    // line.
    std::fflush(stdout);

    int sig = 0;
    sigwait(&set, &sig);
    service.stop();
    return 0;
}
