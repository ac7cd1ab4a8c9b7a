#pragma once

#include <QtGui/qaccessible.h>
#include <QtQuick/private/qaccessiblequickitem_p.h>

class QQuickItem;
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

    // Puts this interface in place for every text input made from now on, and
    // ItemStateAccessible for every other item. Before the first window.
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

// Any other item, as a screen reader meets it: Qt Quick's own interface with the states QML's
// Accessible cannot say in this Qt. Busy: an item declares `property bool busy` (a card's
// button while its press is being checked, a download card while it transfers), and a running
// BusyIndicator is busy by itself, so every screen that loads says so. Disabled: Qt Quick's
// interface reports a disabled control as usable. A reader is told when either flips.
// A label inside a control that only says again what the control's name or description says
// is left out of the control's children and reports itself invisible, so a reader says it
// once: a button's own caption, a card's title, a row's text.
class ItemStateAccessible : public QAccessibleQuickItem
{
public:
    explicit ItemStateAccessible(QQuickItem *item);

    // The item declares a busy state of its own (or is a BusyIndicator), and is busy now.
    [[nodiscard]] static bool isBusy(const QObject *object);
    // A user acts on an item of this role (a button, a tab, a row...), and its name says it all.
    [[nodiscard]] static bool isActionRole(QAccessible::Role role);
    // The text says nothing the control's name and description do not say already.
    [[nodiscard]] static bool repeats(QAccessibleInterface *control, const QString &text);

    [[nodiscard]] QAccessible::State state() const override;
    [[nodiscard]] QAccessibleInterface *child(int index) const override;
    [[nodiscard]] int childCount() const override;
    [[nodiscard]] int indexOfChild(const QAccessibleInterface *iface) const override;

private:
    [[nodiscard]] QList<QQuickItem *> shownChildren() const;
    [[nodiscard]] bool hides(QQuickItem *child) const;
    // A label whose nearest control in the tree says it already.
    [[nodiscard]] bool isRepeatedLabel() const;
};
