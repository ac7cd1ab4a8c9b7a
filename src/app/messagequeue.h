#pragma once

#include "isolatedtext.h"

#include <QColor>
#include <QObject>
#include <QQueue>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <functional>

class QQmlEngine;
class QJSEngine;

// The window's transient messages at the bottom. It belongs to the window, not to a screen:
// a screen may post a message and close at once, and the message is still shown.
// One message is visible at a time; later ones wait their turn.
class MessageQueue : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool visible READ isVisible NOTIFY currentChanged)
    Q_PROPERTY(QString text READ text NOTIFY currentChanged)
    Q_PROPERTY(QColor color READ color NOTIFY currentChanged)
    Q_PROPERTY(QString actionText READ actionText NOTIFY currentChanged)
    Q_PROPERTY(bool selectable READ isSelectable NOTIFY currentChanged)
    Q_PROPERTY(int pending READ pending NOTIFY currentChanged)

public:
    enum Kind {
        Success,
        Failure,
        Warning,
        Info,
    };
    Q_ENUM(Kind)

    struct Message
    {
        QString text;
        QColor color;
        int durationMs = 4000;
        QString actionText;
        std::function<void()> action;
        bool selectable = false;
    };

    static MessageQueue *instance();
    static MessageQueue *create(QQmlEngine *, QJSEngine *);
    [[nodiscard]] static QColor colorFor(Kind kind);
    // A name from the catalogue or the account, set inside a sentence (see IsolatedText).
    [[nodiscard]] static QString isolate(const QString &name) { return IsolatedText::isolate(name); }

    void post(Message message);
    void post(const QString &text, Kind kind, int durationMs = 4000);
    Q_INVOKABLE void postText(const QString &text, const QColor &color, int durationMs = 4000);
    void success(const QString &text, int durationMs = 4000) { post(text, Success, durationMs); }
    void failure(const QString &text, int durationMs = 4000) { post(text, Failure, durationMs); }
    void warning(const QString &text, int durationMs = 4000) { post(text, Warning, durationMs); }
    void info(const QString &text, int durationMs = 4000) { post(text, Info, durationMs); }

    // Hides the visible message at once (as a screen does before it shows a newer one).
    Q_INVOKABLE void dismiss();
    Q_INVOKABLE void triggerAction();
    // Drops every message, shown or waiting (tests).
    void clear();

    [[nodiscard]] bool isVisible() const { return m_current.has_value(); }
    [[nodiscard]] QString text() const { return m_current ? m_current->text : QString(); }
    [[nodiscard]] QColor color() const { return m_current ? m_current->color : QColor(); }
    [[nodiscard]] QString actionText() const { return m_current ? m_current->actionText : QString(); }
    [[nodiscard]] bool isSelectable() const { return m_current && m_current->selectable; }
    [[nodiscard]] int pending() const { return static_cast<int>(m_waiting.size()); }
    // Every message shown or waiting, oldest first (tests).
    [[nodiscard]] QStringList texts() const;

Q_SIGNALS:
    void currentChanged();
    // Every message as it is posted, for tests and diagnostics.
    void posted(const QString &text, const QColor &color);

private:
    explicit MessageQueue(QObject *parent = nullptr);
    void showNext();

    std::optional<Message> m_current;
    QQueue<Message> m_waiting;
    QTimer m_timer;
};
