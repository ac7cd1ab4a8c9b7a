// size: 1920x1080
// delay: 4500
import QtQuick
import Lumora

// The online games list with the seeded catalogue.
OnlineGamesPage {
    Component.onCompleted: VelarinApp.gameService.startLoadGames()
}
