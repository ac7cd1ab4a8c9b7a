// size: 1600x1000
// delay: 2000
// signin: 13800138000
import Lumora

RealNameVerificationPage {}
