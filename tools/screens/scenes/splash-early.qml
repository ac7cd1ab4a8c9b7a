// delay: 500
import Lumora

SplashScreen {}
