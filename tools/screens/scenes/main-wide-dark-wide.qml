// size: 1920x1080
// delay: 4500
import Lumora

MainPage {}
