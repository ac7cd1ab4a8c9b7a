import QtQuick
import QtQuick.Controls
import Lumora

// One game as a tappable card: a placeholder picture with its badges, the texts, the stars,
// the category label and the action button. Kept light: grids make one per visible cell.
Item {
    id: card

    property game game
    property real radius: 12
    readonly property bool pressed: cardArea.pressed

    // Dialogs of the game's actions, built only when asked for.
    function openDialog(name, properties) {
        return dialogs.open(name, properties);
    }
    property GameDialogs dialogs: GameDialogs {
        host: card
    }

    property GameCardController controller: GameCardController {
        game: card.game
        onVerificationDialogRequested: message => {
            const dialog = card.openDialog("VerificationRequiredDialog", {
                message: message
            });
            if (dialog)
                dialog.goVerify.connect(card.controller.openVerification);
        }
        onLoginDialogRequested: {
            const dialog = card.openDialog("LoginRequiredDialog", {});
            if (dialog)
                dialog.goLogin.connect(card.controller.openLogin);
        }
        onAccessLimitDialogRequested: (message, offerVerification) => {
            const dialog = card.openDialog("AccessLimitDialog", {
                message: message,
                offerVerification: offerVerification
            });
            if (dialog)
                dialog.goVerify.connect(card.controller.openVerification);
        }
        onDownloadDialogRequested: (gameName, gameSize) => {
            const dialog = card.openDialog("DownloadGameDialog", {
                gameName: gameName,
                gameSize: gameSize
            });
            if (dialog)
                dialog.startDownload.connect(card.controller.startDownload);
        }
        onPlatformDialogRequested: (gameName, platforms) => card.openDialog("PlatformUnsupportedDialog", {
            gameName: gameName,
            platforms: platforms
        })
    }

    implicitWidth: 200
    implicitHeight: 300
    scale: pressed ? 0.95 : 1.0
    // One stop for the card (Enter or Space opens the game), one for its action button.
    activeFocusOnTab: true
    Keys.onReturnPressed: card.controller.openDetail()
    Keys.onEnterPressed: card.controller.openDetail()
    Keys.onSpacePressed: card.controller.openDetail()
    // Read as one button: the game's name, and what the card shows besides as its description.
    Accessible.role: Accessible.Button
    Accessible.name: card.controller.accessibleName
    Accessible.description: card.controller.accessibleDescription
    Accessible.focusable: true
    Accessible.onPressAction: card.controller.openDetail()

    Behavior on scale {
        NumberAnimation {
            duration: 150
            easing.type: Easing.InOutQuad
        }
    }

    // The shadow: tinted and deeper while pressed. At rest only its edge below the card shows, so
    // only the bottom strip is drawn: a translucent shadow the size of the card is blended into
    // every frame of a scrolling grid for the two pixels of it that can be seen.
    Rectangle {
        x: card.pressed ? -1 : 0
        y: card.pressed ? 4 : card.height - height + 2
        width: card.width + (card.pressed ? 2 : 0)
        height: card.pressed ? card.height + 2 : 2 * card.radius
        radius: card.radius
        color: card.pressed ? AppPalette.withAlpha(AppPalette.primary, 0.3) : Qt.rgba(0, 0, 0, 0.1)
    }

    // The surface: only its bottom corners are a rounded, blended strip; the rest is opaque and
    // declared after the strip so that it hides the strip's upper half. The picture covers the top
    // corners. A blended surface the size of the card would sit between the cards' texts in the
    // drawing order and keep the renderer from drawing all of them in one go.
    Rectangle {
        y: card.height - height
        width: card.width
        height: 2 * card.radius
        radius: card.radius
        color: AppPalette.surface
    }
    Rectangle {
        id: surface
        y: card.radius
        width: card.width
        height: card.height - 2 * card.radius
        color: AppPalette.surface
    }

    // Placeholder picture: no image is loaded. The gradient at 80 % over the surface, drawn from
    // two small pictures every card shares: the top rows with the rounded corners, and the rest,
    // opaque. The corners keep their size as the middle stretches with the card.
    Item {
        id: picture
        width: card.width
        height: 120
        BorderImage {
            width: parent.width
            height: card.radius
            source: "qrc:/qt/qml/Lumora/assets/images/card-picture-top.png"
            border.left: card.radius
            border.right: card.radius
        }
        BorderImage {
            y: card.radius
            width: parent.width
            height: parent.height - card.radius
            source: "qrc:/qt/qml/Lumora/assets/images/card-picture.png"
            border.left: card.radius
            border.right: card.radius
        }
    }
    MaterialIcon {
        anchors.centerIn: picture
        name: "sports_esports"
        size: 48
        color: AppPalette.primaryText
    }

    // "精选"
    Rectangle {
        visible: card.game.isFeatured
        anchors.top: picture.top
        anchors.right: picture.right
        anchors.margins: 8
        width: featuredRow.implicitWidth + 12
        height: 20
        radius: 10
        color: AppPalette.accent
        Row {
            id: featuredRow
            anchors.centerIn: parent
            spacing: 2
            MaterialIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "star"
                size: 12
                color: "white"
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: "精选"
                font.pixelSize: 10
                font.weight: Font.DemiBold
                color: "white"
            }
        }
    }

    // Size
    Rectangle {
        visible: sizeLabel.text.length > 0
        anchors.left: picture.left
        anchors.bottom: picture.bottom
        anchors.margins: 8
        width: Math.min(sizeLabel.implicitWidth + 12, picture.width - 16)
        height: 20
        radius: 6
        color: Qt.rgba(0, 0, 0, 0.6)
        Label {
            id: sizeLabel
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 12)
            text: card.game.size
            // Said in the card's description, as are the name, the rating and the category.
            Accessible.ignored: true
            font.pixelSize: 10
            color: "white"
            elide: Text.ElideRight
        }
    }

    Column {
        id: info
        anchors.top: picture.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 10
        spacing: 3

        Label {
            width: parent.width
            text: card.game.name
            Accessible.ignored: true
            font.pixelSize: 15
            font.weight: Font.Bold
            color: "white"
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Label {
            width: parent.width
            text: card.game.developer
            font.pixelSize: 12
            color: AppPalette.muted
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Label {
            width: parent.width
            text: card.game.description
            font.pixelSize: 12
            color: AppPalette.withAlpha(AppPalette.muted, 0.8)
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Row {
            spacing: 6
            Item {
                width: stars.implicitWidth
                height: 14
                anchors.verticalCenter: parent.verticalCenter
                // Pictures of the rating said in the description.
                // The filled stars, their unfilled part hidden under the surface's colour and the
                // outlines over both: the same picture as outlines under filled stars clipped to
                // the rating, without a clip that would split the grid's drawing per card.
                Text {
                    id: stars
                    Accessible.ignored: true
                    text: "\ue838\ue838\ue838\ue838\ue838"
                    font.family: AppTheme.iconFontFamily
                    font.pixelSize: 14
                    color: AppPalette.star
                }
                Rectangle {
                    x: Math.round(stars.implicitWidth * card.controller.starFill)
                    width: stars.implicitWidth - x
                    height: stars.height
                    color: AppPalette.surface
                }
                Text {
                    Accessible.ignored: true
                    text: "\ue83a\ue83a\ue83a\ue83a\ue83a"
                    font.family: AppTheme.iconFontFamily
                    font.pixelSize: 14
                    color: AppPalette.star
                }
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: card.controller.ratingText
                Accessible.ignored: true
                font.pixelSize: 12
                color: AppPalette.muted
            }
        }
        Rectangle {
            width: Math.min(categoryLabel.implicitWidth + 12, parent.width)
            height: 20
            radius: 6
            color: AppPalette.raised
            visible: categoryLabel.text.length > 0
            Label {
                id: categoryLabel
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 12)
                text: card.controller.categoryLabel
                Accessible.ignored: true
                font.pixelSize: 11
                // The primary's lighter shade: the primary itself does not read on #2D3651.
                color: AppPalette.secondary
                elide: Text.ElideRight
            }
        }
    }

    MouseArea {
        id: cardArea
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: card.controller.openDetail()
    }

    FocusRing {
        targetRadius: card.radius
    }

    // The action button sits above the card's own tap area.
    Rectangle {
        id: actionButton
        objectName: "cardActionButton"
        activeFocusOnTab: true
        Keys.onReturnPressed: card.controller.triggerAction()
        Keys.onEnterPressed: card.controller.triggerAction()
        Keys.onSpacePressed: card.controller.triggerAction()
        Accessible.role: Accessible.Button
        Accessible.name: card.controller.actionLabel
        Accessible.description: card.controller.actionDescription
        Accessible.focusable: true
        Accessible.onPressAction: card.controller.triggerAction()
        // Said as busy while its press is being checked.
        readonly property bool busy: card.controller.busy
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.bottomMargin: 10
        height: 28
        radius: 8
        // White on the primary; dark on the light green and grey, where white cannot be read.
        readonly property color ink: AppPalette.readableOn(card.controller.actionColor)
        color: actionArea.pressed ? Qt.darker(card.controller.actionColor, 1.15) : card.controller.actionColor
        Row {
            anchors.centerIn: parent
            spacing: 4
            MaterialIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: card.controller.actionIcon
                size: 16
                color: actionButton.ink
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: card.controller.actionLabel
                Accessible.ignored: true
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: actionButton.ink
            }
        }
        MouseArea {
            id: actionArea
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: card.controller.triggerAction()
        }
        FocusRing {
            targetRadius: actionButton.radius
        }
    }
}
