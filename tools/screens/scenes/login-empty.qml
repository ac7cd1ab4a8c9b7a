// size: 1600x1000
// delay: 1200
import Lumora

LoginPage {}
