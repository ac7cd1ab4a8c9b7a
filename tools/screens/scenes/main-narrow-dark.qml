// size: 1200x800
import Lumora

MainPage {}
