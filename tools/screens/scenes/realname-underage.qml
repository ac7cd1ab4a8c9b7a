// size: 1600x1000
// delay: 2000
// signin: 13700137000
import Lumora

RealNameVerificationPage {}
