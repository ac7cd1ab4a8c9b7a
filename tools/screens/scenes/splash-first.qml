// delay: 1
import Lumora

SplashScreen {}
