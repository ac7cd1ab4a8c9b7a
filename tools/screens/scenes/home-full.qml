// size: 1600x1000
// delay: 10000
import Lumora

// The main frame on its home section with the seeded catalogue.
MainPage {}
