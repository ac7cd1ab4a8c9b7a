// size: 1600x1000
// light: true
import Lumora

MainPage {}
