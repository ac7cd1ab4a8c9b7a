// size: 1600x1000
// delay: 1800
import Lumora

// The favourites section with nothing stored: the invitation to discover games.
FavoritesPage {}
