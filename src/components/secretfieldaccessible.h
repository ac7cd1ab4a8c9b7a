#pragma once

#include <QtGui/qaccessible.h>
#include <QtQuick/private/qaccessiblequickitem_p.h>

class QQuickTextInput;

// A text input as a screen reader meets it, with one difference from Qt Quick's own: a secret
// field (echoing dots, or declaring `property bool secret: true`) says it is a password field
// and gives its length, never its characters, even while an eye button shows them on screen.
// Qt 6.4 reads the text of such a field back in full to anyone who asks. (Its text inputs send
// a reader no change events with text in them, only caret moves, so this is the one way out.)
class SecretFieldAccessible : public QAccessibleQuickItem
{
public:
    explicit SecretFieldAccessible(QQuickTextInput *input);

    // Puts the interface in place for every text input made from now on. Before the first window.
    static void install();

    // The field is a secret one right now.
    [[nodiscard]] static bool isSecret(const QObject *object);
    // What a reader gets in place of the text: one bullet a character.
    [[nodiscard]] static QString masked(qsizetype length);

    [[nodiscard]] QAccessible::State state() const override;
    [[nodiscard]] QString text(QAccessible::Text kind) const override;
    [[nodiscard]] QString text(int startOffset, int endOffset) const override;
    [[nodiscard]] QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset, int *endOffset) const override;
    [[nodiscard]] QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset, int *endOffset) const override;
    [[nodiscard]] QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset, int *endOffset) const override;

private:
    [[nodiscard]] bool secret() const { return isSecret(object()); }
};
