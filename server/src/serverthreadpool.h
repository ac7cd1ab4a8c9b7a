#pragma once

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Workers for the service's connections, started as they are needed up to a limit. Each open
// connection holds a worker for its lifetime, so the limit bounds the concurrent clients; starting
// all of them up front would cost every short-lived test service a few hundred thread starts and
// joins.
class ServerThreadPool : public httplib::TaskQueue
{
public:
    explicit ServerThreadPool(std::size_t maxThreads);
    ~ServerThreadPool() override;

    void enqueue(std::function<void()> fn) override;
    void shutdown() override;

private:
    void work();

    const std::size_t m_max;
    std::vector<std::thread> m_threads;
    std::deque<std::function<void()>> m_jobs;
    std::size_t m_idle = 0;
    bool m_shutdown = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
};
