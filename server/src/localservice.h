#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#ifndef LUMORA_SERVER_DATA_DIR
#define LUMORA_SERVER_DATA_DIR "server/data"
#endif

// The local web service that speaks the program's API. Tests start it in-process; the
// lumora-server program runs it on its own.
class LocalService
{
public:
    struct Options
    {
        std::string host = "127.0.0.1";
        int port = 0; // 0: pick a free port
        // SQLite file; empty keeps the data in memory, private to this instance.
        std::string databasePath;
        // Seed data: games.json, users.json and the browser games under play/.
        std::string dataDir = LUMORA_SERVER_DATA_DIR;
        // A different catalogue file (benchmarks); empty uses dataDir/games.json.
        std::string gamesFile;
        // Both set: the service speaks HTTPS with this PEM certificate (chain) and key.
        std::string certFile;
        std::string keyFile;
        // Each open connection holds one worker; 256 leaves room for 200 concurrent clients.
        int workerThreads = 256;
        // How URLs in answers begin; empty: "http(s)://<host>:<port>" (a wildcard host as 127.0.0.1).
        std::string publicOrigin;
        // Tests move time forward through this; empty uses the system clock.
        std::function<std::chrono::system_clock::time_point()> clock;
        // Where console lines (the SMS codes) go; empty prints them on stdout.
        std::function<void(const std::string &)> console;
    };

    explicit LocalService(Options options);
    ~LocalService();
    LocalService(const LocalService &) = delete;
    LocalService &operator=(const LocalService &) = delete;

    // Starts listening in background threads; returns the bound port, or -1.
    int start();
    // Stops listening and ends open connections; safe to call twice.
    void stop();
    [[nodiscard]] int port() const;
    // "http(s)://127.0.0.1:<port>/api/v1"
    [[nodiscard]] std::string apiBase() const;
    // "http(s)://127.0.0.1:<port>"
    [[nodiscard]] std::string origin() const;

    // The last SMS code sent to the number (empty when none): what the console shows.
    [[nodiscard]] std::string lastSmsCode(const std::string &phone) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
