// size: 1600x1000
// delay: 3500
// pref: youth_mode_enabled=bool:true
// pref: parental_password=text:3cd5fdb7ccc94379a60309e458d05a013001f77241e257f2d58265e275019f29
// pref: daily_time_limit=int:0
import Lumora

// A day whose allowance is used up (an allowance of nothing is used up at once).
YouthModeVerificationPage {}
