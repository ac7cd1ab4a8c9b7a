#include "secretfieldaccessible.h"

#include <QtQuick/private/qquickaccessibleattached_p.h>
#include <QtQuick/private/qquickitem_p.h>
#include <QtQuick/private/qquicktextinput_p.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace
{
QAccessibleInterface *createInterface(const QString &className, QObject *object)
{
    // Qt Quick's own factory answers at "QQuickItem", further up the class chain: this one
    // is asked first, for every field (a TextField is a text input too).
    if (className != "QQuickTextInput"_L1) {
        return nullptr;
    }
    auto *input = qobject_cast<QQuickTextInput *>(object);
    if (!input || !QQuickItemPrivate::get(input)->isAccessible) {
        return nullptr;
    }
    return new SecretFieldAccessible(input);
}
}

SecretFieldAccessible::SecretFieldAccessible(QQuickTextInput *input)
    : QAccessibleQuickItem(input)
{
}

void SecretFieldAccessible::install()
{
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    QAccessible::installFactory(createInterface);
}

bool SecretFieldAccessible::isSecret(const QObject *object)
{
    const auto *input = qobject_cast<const QQuickTextInput *>(object);
    if (!input) {
        return false;
    }
    // Qt Quick sets Accessible.passwordEdit from the echo mode whenever that changes, so the
    // field says it holds a secret in a property of its own.
    return input->echoMode() != QQuickTextInput::Normal || input->property("secret").toBool();
}

QString SecretFieldAccessible::masked(qsizetype length)
{
    return QString(length, QChar(0x2022));
}

QAccessible::State SecretFieldAccessible::state() const
{
    QAccessible::State state = QAccessibleQuickItem::state();
    state.passwordEdit = state.passwordEdit || secret();
    return state;
}

QString SecretFieldAccessible::text(QAccessible::Text kind) const
{
    if (!secret()) {
        return QAccessibleQuickItem::text(kind);
    }
    const QString content = static_cast<const QQuickTextInput *>(object())->text();
    if (kind == QAccessible::Value) {
        return masked(content.size());
    }
    QString text = QAccessibleQuickItem::text(kind);
    // Qt Quick names a field that echoes dots by nothing, even with a name given in QML: its
    // hint says what goes in.
    if (kind == QAccessible::Name && text.isEmpty()) {
        text = object()->property("placeholderText").toString();
    }
    // Nor is a field without a name of its own named by what it holds.
    return !content.isEmpty() && text.contains(content) ? QString() : text;
}

QString SecretFieldAccessible::text(int startOffset, int endOffset) const
{
    if (!secret()) {
        return QAccessibleQuickItem::text(startOffset, endOffset);
    }
    const auto length = int(static_cast<const QQuickTextInput *>(object())->text().size());
    const int start = std::clamp(startOffset, 0, length);
    const int end = endOffset < 0 ? length : std::clamp(endOffset, start, length);
    return masked(end - start);
}

// Qt's generic walks by word or line go through text(int, int): over bullets they find no
// boundary inside, so they can give away no more than the length.
QString SecretFieldAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset, int *endOffset) const
{
    return secret() ? QAccessibleTextInterface::textBeforeOffset(offset, boundaryType, startOffset, endOffset)
                    : QAccessibleQuickItem::textBeforeOffset(offset, boundaryType, startOffset, endOffset);
}

QString SecretFieldAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset, int *endOffset) const
{
    return secret() ? QAccessibleTextInterface::textAfterOffset(offset, boundaryType, startOffset, endOffset)
                    : QAccessibleQuickItem::textAfterOffset(offset, boundaryType, startOffset, endOffset);
}

QString SecretFieldAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset, int *endOffset) const
{
    return secret() ? QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset)
                    : QAccessibleQuickItem::textAtOffset(offset, boundaryType, startOffset, endOffset);
}
