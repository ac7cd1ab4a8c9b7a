#include "localservice.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main()
{
    LocalService::Options options;
    if (const char *port = std::getenv("LUMORA_SERVER_PORT")) {
        options.port = std::atoi(port);
    }
    LocalService service(options);
    if (service.start() < 0) {
        std::fprintf(stderr, "cannot listen\n");
        return 1;
    }
    std::printf("LISTENING %s\n", service.apiBase().c_str());
    std::fflush(stdout);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    int sig = 0;
    sigwait(&set, &sig);
    return 0;
}
