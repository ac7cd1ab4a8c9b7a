#include "secretfieldaccessible.h"

#include <QMetaMethod>
#include <QMetaProperty>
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
    if (className == "QQuickTextInput"_L1) {
        auto *input = qobject_cast<QQuickTextInput *>(object);
        if (!input || !QQuickItemPrivate::get(input)->isAccessible) {
            return nullptr;
        }
        return new SecretFieldAccessible(input);
    }
    // Any other item is answered at its own class, the first asked, with what Qt Quick would
    // make plus the states it leaves out.
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item || qobject_cast<QQuickTextInput *>(object) || className != QLatin1StringView(object->metaObject()->className())
        || !QQuickItemPrivate::get(item)->isAccessible) {
        return nullptr;
    }
    return new ItemStateAccessible(item);
}

QMetaProperty busyProperty(const QObject *object)
{
    const QMetaObject *meta = object->metaObject();
    const bool indicator = object->inherits("QQuickBusyIndicator");
    const int index = meta->indexOfProperty(indicator ? "running" : "busy");
    if (index < 0) {
        return {};
    }
    const QMetaProperty property = meta->property(index);
    return property.metaType() == QMetaType::fromType<bool>() ? property : QMetaProperty();
}

// Tells readers whenever the item's busy or disabled state flips; lives as long as the item.
class StateWatcher : public QObject
{
    Q_OBJECT

public:
    explicit StateWatcher(QQuickItem *item)
        : QObject(item)
    {
        connect(item, &QQuickItem::enabledChanged, this, &StateWatcher::enabledChanged);
        const QMetaProperty property = busyProperty(item);
        if (property.isValid() && property.hasNotifySignal()) {
            const QMetaMethod slot = staticMetaObject.method(staticMetaObject.indexOfSlot("busyChanged()"));
            connect(item, property.notifySignal(), this, slot);
        }
    }

public Q_SLOTS:
    void busyChanged()
    {
        QAccessible::State changed;
        changed.busy = true;
        tell(changed);
    }
    void enabledChanged()
    {
        QAccessible::State changed;
        changed.disabled = true;
        tell(changed);
    }

private:
    void tell(const QAccessible::State &changed)
    {
        QAccessibleStateChangeEvent event(parent(), changed);
        QAccessible::updateAccessibility(&event);
    }
};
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

ItemStateAccessible::ItemStateAccessible(QQuickItem *item)
    : QAccessibleQuickItem(item)
{
    // Qt makes the interface again after it has been dropped: the item keeps its one watcher.
    if (!item->findChild<StateWatcher *>(QString(), Qt::FindDirectChildrenOnly)) {
        new StateWatcher(item);
    }
}

bool ItemStateAccessible::isBusy(const QObject *object)
{
    const QMetaProperty property = object ? busyProperty(object) : QMetaProperty();
    return property.isValid() && property.read(object).toBool();
}

QAccessible::State ItemStateAccessible::state() const
{
    QAccessible::State state = QAccessibleQuickItem::state();
    state.busy = isBusy(object());
    state.disabled = state.disabled || !item()->isEnabled();
    // Left out of the control's children already; readers that meet it another way (an event
    // of its own, a hit test, which Qt Quick answers from the items) skip what is not shown.
    state.invisible = state.invisible || isRepeatedLabel();
    return state;
}

bool ItemStateAccessible::isActionRole(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::ListItem:
    case QAccessible::MenuItem:
    case QAccessible::Link:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ComboBox:
        return true;
    default:
        return false;
    }
}

bool ItemStateAccessible::repeats(QAccessibleInterface *control, const QString &text)
{
    const QString said = text.trimmed();
    if (said.isEmpty() || !control || !isActionRole(control->role())) {
        return false;
    }
    const QString name = control->text(QAccessible::Name);
    if (name.trimmed().isEmpty()) {
        // Then the label is all a reader has to go by.
        return false;
    }
    return name.contains(said) || control->text(QAccessible::Description).contains(said);
}

bool ItemStateAccessible::hides(QQuickItem *child) const
{
    if (!isActionRole(role())) {
        return false;
    }
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(child);
    return face && face->role() == QAccessible::StaticText && face->childCount() == 0
        && repeats(const_cast<ItemStateAccessible *>(this), face->text(QAccessible::Name));
}

bool ItemStateAccessible::isRepeatedLabel() const
{
    if (role() != QAccessible::StaticText) {
        return false;
    }
    QAccessibleInterface *control = parent();
    return control && childCount() == 0 && repeats(control, text(QAccessible::Name));
}

QList<QQuickItem *> ItemStateAccessible::shownChildren() const
{
    QList<QQuickItem *> children = childItems();
    children.removeIf([this](QQuickItem *child) {
        return hides(child);
    });
    return children;
}

QAccessibleInterface *ItemStateAccessible::child(int index) const
{
    const QList<QQuickItem *> children = shownChildren();
    return index >= 0 && index < children.size() ? QAccessible::queryAccessibleInterface(children.at(index)) : nullptr;
}

int ItemStateAccessible::childCount() const
{
    return int(shownChildren().size());
}

int ItemStateAccessible::indexOfChild(const QAccessibleInterface *iface) const
{
    return iface ? int(shownChildren().indexOf(qobject_cast<QQuickItem *>(iface->object()))) : -1;
}

#include "secretfieldaccessible.moc"
