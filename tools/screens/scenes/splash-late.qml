// delay: 2500
import Lumora

SplashScreen {}
