// delay: 3000
// settle: off
// The logo a moment into its entrance.
import Lumora

SplashScreen {
    id: splash
    readonly property bool ready: splash.logoRotation >= 0.05
}
