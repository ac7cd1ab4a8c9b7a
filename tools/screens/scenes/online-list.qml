// size: 1600x1000
// delay: 4500
import QtQuick
import Lumora

// The online games list with the seeded catalogue.
OnlineGamesPage {
    Component.onCompleted: VelarinApp.gameService.startLoadGames()
}
