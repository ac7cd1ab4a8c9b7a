import QtQuick
import Lumora

// The program's logo cut to a circle; a game-pad symbol when the picture cannot be read.
Item {
    id: logo
    property real size: 64

    width: size
    height: size

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: AppPalette.primary
        visible: picture.status !== AvatarPicture.Ready
        MaterialIcon {
            anchors.centerIn: parent
            name: "videogame_asset"
            size: logo.size * 0.55
            color: "white"
        }
    }
    AvatarPicture {
        id: picture
        anchors.fill: parent
        localSource: "qrc:/qt/qml/Lumora/assets/images/logo.png"
    }
}
