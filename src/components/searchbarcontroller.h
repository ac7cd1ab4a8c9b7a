#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// The home page's search field: a tap opens the search page; typing here does not search. It
// offers a clear button and a simulated voice search.
class SearchBarController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool focused READ focused WRITE setFocused NOTIFY focusedChanged)
    // What sits behind the field: "clear" while it holds text, else "mic" while it has the
    // focus, else "".
    Q_PROPERTY(QString trailingIcon READ trailingIcon NOTIFY trailingIconChanged)
    Q_PROPERTY(bool voiceDialogOpen READ voiceDialogOpen NOTIFY voiceDialogOpenChanged)

public:
    static constexpr int VoiceDelayMs = 2000;

    explicit SearchBarController(QObject *parent = nullptr);

    [[nodiscard]] QString text() const { return m_text; }
    void setText(const QString &text);
    [[nodiscard]] bool focused() const { return m_focused; }
    void setFocused(bool focused);
    [[nodiscard]] QString trailingIcon() const;
    [[nodiscard]] bool voiceDialogOpen() const { return m_voiceDialogOpen; }

    Q_INVOKABLE void openSearchPage();
    // The clear symbol: empties the field, clears the catalogue's filters, drops the focus.
    Q_INVOKABLE void clearSearch();
    // The microphone: opens the listening dialog; two seconds later, if it is still open, it
    // closes and searches for a fixed title.
    Q_INVOKABLE void showVoiceSearchDialog();
    // "取消" (or any other way the dialog closes).
    Q_INVOKABLE void closeVoiceSearchDialog();

Q_SIGNALS:
    void textChanged();
    void focusedChanged();
    void trailingIconChanged();
    void voiceDialogOpenChanged();
    void focusReleased();

private:
    void finishVoiceSearch();

    QString m_text;
    bool m_focused = false;
    bool m_voiceDialogOpen = false;
    QTimer m_voiceTimer;
};
