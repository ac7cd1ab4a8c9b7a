// size: 1920x1080
// delay: 10000
import Lumora

MainPage {}
