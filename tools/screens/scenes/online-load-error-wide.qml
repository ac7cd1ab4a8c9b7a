// size: 1920x1080
// delay: 4000
import QtQuick
import Lumora

// The online games list after the catalogue failed to load: the reason and "重试" under the header.
OnlineGamesPage {
    Component.onCompleted: VelarinApp.gameService.showLoadFailureForTesting("连接服务器超时，请检查网络", false)
}
