// size: 1600x1000
// delay: 4000
import QtQuick
import Lumora

// The online games list before any catalogue has been loaded.
OnlineGamesPage {}
