/*
 * Shows posted messages one at a time, in the order they came. post() puts a message in the
 * waiting queue, showNext() moves the oldest into the visible slot and starts its timer, and the
 * timeout or an early dismiss() brings on the next one.
 */
#include "messagequeue.h"

#include <QJSEngine>
#include <QQmlEngine>

using namespace Qt::StringLiterals;

MessageQueue *MessageQueue::instance()
{
    static MessageQueue *s_instance = new MessageQueue;
    return s_instance;
}

MessageQueue *MessageQueue::create(QQmlEngine *, QJSEngine *)
{
    MessageQueue *queue = instance();
    // The static instance is shared with C++ callers, so the QML engine must not delete it.
    QJSEngine::setObjectOwnership(queue, QJSEngine::CppOwnership);
    return queue;
}

MessageQueue::MessageQueue(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &MessageQueue::dismiss);
}

QColor MessageQueue::colorFor(Kind kind)
{
    switch (kind) {
    case Success:
        return QColor(0x00D68F);
    case Failure:
        return QColor(0xFF6B6B);
    case Warning:
        return QColor(0xFCAC12);
    case Info:
        break;
    }
    return QColor(0x6C5CE7);
}

void MessageQueue::post(Message message)
{
    Q_EMIT posted(message.text, message.color);
    m_waiting.enqueue(std::move(message));
    if (!m_current) {
        showNext();
    } else {
        // The visible message stays, but the pending count has grown and shares this signal.
        Q_EMIT currentChanged();
    }
}

void MessageQueue::post(const QString &text, Kind kind, int durationMs)
{
    post(Message { text, colorFor(kind), durationMs, {}, {}, false });
}

void MessageQueue::postText(const QString &text, const QColor &color, int durationMs)
{
    post(Message { text, color, durationMs, {}, {}, false });
}

void MessageQueue::showNext()
{
    m_current.reset();
    if (!m_waiting.isEmpty()) {
        m_current = m_waiting.dequeue();
        // Time counts from display, not from posting: two 4000 ms messages posted together end
        // after about 4 and 8 seconds.
        m_timer.start(m_current->durationMs);
    }
    Q_EMIT currentChanged();
}

void MessageQueue::dismiss()
{
    m_timer.stop();
    showNext();
}

void MessageQueue::triggerAction()
{
    if (!m_current) {
        return;
    }
    // Copied first because dismiss() replaces m_current; the action then runs with the next
    // message already showing.
    auto action = m_current->action;
    dismiss();
    if (action) {
        action();
    }
}

void MessageQueue::clear()
{
    m_waiting.clear();
    m_timer.stop();
    m_current.reset();
    Q_EMIT currentChanged();
}

QStringList MessageQueue::texts() const
{
    QStringList out;
    if (m_current) {
        out.append(m_current->text);
    }
    for (const Message &m : m_waiting) {
        out.append(m.text);
    }
    return out;
}
