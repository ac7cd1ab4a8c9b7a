// size: 1200x800
// delay: 4500
// light: true
import Lumora

MainPage {}
