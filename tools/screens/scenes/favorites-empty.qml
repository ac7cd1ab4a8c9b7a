// size: 1600x1000
// delay: 4000
import Lumora

// The favourites section with nothing stored: the invitation to discover games.
FavoritesPage {}
