// delay: 3000
// settle: off
// The title fully in and the ring turning, before the splash hands over to the main page.
import Lumora

SplashScreen {
    id: splash
    readonly property bool ready: splash.textOpacity >= 1
}
