// size: 1200x800
// light: true
import Lumora

MainPage {}
