// size: 1600x1000
// delay: 10000
// light: true
import Lumora

MainPage {}
