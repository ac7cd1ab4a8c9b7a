/*
 * Runs queued jobs on threads that are started on demand and kept until shutdown. enqueue and the
 * workers share the queue and the idle count under one mutex, and m_wake tells waiting workers of
 * a new job or of the shutdown.
 */
#include "serverthreadpool.h"

ServerThreadPool::ServerThreadPool(std::size_t maxThreads)
    : m_max(maxThreads > 0 ? maxThreads : 1)
{
}

ServerThreadPool::~ServerThreadPool()
{
    shutdown();
}

void ServerThreadPool::enqueue(std::function<void()> fn)
{
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(fn));
        // Jobs beyond the limit wait in the queue until a worker is free.
        if (m_idle < m_jobs.size() && m_threads.size() < m_max) {
            // Counts the new job too: with two idle workers and three queued jobs, one more thread
            // starts.
            m_threads.emplace_back([this] {
                work();
            });
        }
    }
    m_wake.notify_one();
}

void ServerThreadPool::shutdown()
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_shutdown) {
            return;
        }
        m_shutdown = true;
    }
    m_wake.notify_all();
    for (auto &t : m_threads) {
        t.join();
    }
}

void ServerThreadPool::work()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            ++m_idle;
            m_wake.wait(lock, [this] {
                return m_shutdown || !m_jobs.empty();
            });
            --m_idle;
            // Checks the queue, not the flag, so jobs still queued at shutdown run before the
            // workers end.
            if (m_jobs.empty()) {
                return; // shut down with nothing left to do
            }
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job();
    }
}
