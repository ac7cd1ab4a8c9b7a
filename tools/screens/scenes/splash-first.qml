// delay: 1
// settle: off
// The very first frame, before any animation.
import Lumora

SplashScreen {}
