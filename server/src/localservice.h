#pragma once

#include <cstdint>
#include <memory>
#include <string>

// The local web service that speaks the program's API. Tests start it in-process.
class LocalService
{
public:
    struct Options {
        std::string host = "127.0.0.1";
        int port = 0; // 0: pick a free port
    };

    explicit LocalService(Options options);
    ~LocalService();

    // Starts listening in background threads; returns the bound port, or -1.
    int start();
    void stop();
    [[nodiscard]] int port() const;
    // "http://127.0.0.1:<port>/api/v1"
    [[nodiscard]] std::string apiBase() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
