#pragma once

#include <QCoreApplication>
#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

// One answer handed to one awaiting coroutine.
//
// Awaiting a Qt signal in a loop, or from an object that can be destroyed while it waits,
// leaves a signal awaiter whose queued call fires into a freed frame, or never fires at all.
// A PendingReply is awaited once and answered once. The answer resumes the coroutine from the
// event loop, never inside the code that answers (often a QML handler still on the stack, which
// the resumed coroutine may pull down by navigating), and a reply destroyed unanswered resumes
// its coroutine with no value, so nothing outlives what it awaits. The awaiting side keeps the
// shared state alive, so the owner may go away first.
template<typename T>
class PendingReply
{
    struct State
    {
        std::coroutine_handle<> waiting;
        std::optional<T> value;
        bool done = false;
    };

public:
    class Awaiter
    {
    public:
        explicit Awaiter(std::shared_ptr<State> state)
            : m_state(std::move(state))
        {
        }
        [[nodiscard]] bool await_ready() const noexcept { return m_state->done; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { m_state->waiting = handle; }
        std::optional<T> await_resume() { return std::move(m_state->value); }

    private:
        std::shared_ptr<State> m_state;
    };

    PendingReply()
        : m_state(std::make_shared<State>())
    {
    }
    PendingReply(const PendingReply &) = delete;
    PendingReply &operator=(const PendingReply &) = delete;
    PendingReply(PendingReply &&other) noexcept
        : m_state(std::exchange(other.m_state, nullptr))
    {
    }
    PendingReply &operator=(PendingReply &&other) noexcept
    {
        if (this != &other) {
            finish(std::nullopt);
            m_state = std::exchange(other.m_state, nullptr);
        }
        return *this;
    }
    ~PendingReply() { finish(std::nullopt); }

    // The first answer counts; later ones are ignored.
    void answer(T value) { finish(std::move(value)); }
    void cancel() { finish(std::nullopt); }
    [[nodiscard]] bool isOpen() const { return m_state && !m_state->done; }

    [[nodiscard]] Awaiter operator co_await() const { return Awaiter(m_state ? m_state : closedState()); }

private:
    static std::shared_ptr<State> closedState()
    {
        auto state = std::make_shared<State>();
        state->done = true;
        return state;
    }

    void finish(std::optional<T> value)
    {
        if (!m_state || m_state->done) {
            return;
        }
        m_state->done = true;
        m_state->value = std::move(value);
        if (!m_state->waiting) {
            return;
        }
        QCoreApplication *app = QCoreApplication::instance();
        if (!app) {
            return;
        }
        QMetaObject::invokeMethod(
            app,
            [state = m_state] {
                if (const std::coroutine_handle<> handle = std::exchange(state->waiting, nullptr)) {
                    handle.resume();
                }
            },
            Qt::QueuedConnection);
    }

    std::shared_ptr<State> m_state;
};
