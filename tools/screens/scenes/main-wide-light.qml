// size: 1600x1000
// delay: 4500
// light: true
import Lumora

MainPage {}
