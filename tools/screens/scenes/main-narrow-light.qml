// size: 1200x800
// delay: 10000
// light: true
import Lumora

MainPage {}
