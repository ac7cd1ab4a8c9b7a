// size: 1600x1000
import Lumora

MainPage {}
