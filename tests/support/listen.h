#pragma once

#include <chrono>
#include <httplib.h>
#include <thread>

// Runs a bound server's accept loop on a thread of its own and returns once the loop runs. A
// stop() that came before the loop started would find nothing to stop, and the loop would
// then wait for ever (seen under the sanitizers, where threads start slowly).
inline std::thread listenInBackground(httplib::Server &server)
{
    std::thread thread([&server] {
        server.listen_after_bind();
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server.is_running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return thread;
}
