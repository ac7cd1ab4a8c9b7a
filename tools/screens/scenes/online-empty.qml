// size: 1600x1000
// delay: 2000
import QtQuick
import Lumora

// The online games list before any catalogue has been loaded.
OnlineGamesPage {}
