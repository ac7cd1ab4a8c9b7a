// size: 1600x1000
// delay: 4500
// pref: favorites=list:1,13,7,19
import QtQuick
import Lumora

// A message that carries an action ("撤销" after a favourite is removed), in the failure colour:
// the action reads in the message's own text colour.
FavoritesPage {
    id: page

    Timer {
        interval: 50
        repeat: true
        running: true
        onTriggered: {
            if (page.controller.count === 0)
                return;
            running = false;
            page.controller.removeFavorite(13);
        }
    }
}
