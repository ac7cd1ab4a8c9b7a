// What the detail page does when the user acts on it: the favourite toggle, the share sheet
// and the main button. They come with the account work; until then the page draws the
// controls and shows the button's state.
#include "gamedetailcontroller.h"

void GameDetailController::toggleFavorite()
{
}

void GameDetailController::shareGame()
{
}

void GameDetailController::runMainAction()
{
}
