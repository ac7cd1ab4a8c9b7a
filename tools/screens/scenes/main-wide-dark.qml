// size: 1600x1000
// delay: 10000
import Lumora

MainPage {}
