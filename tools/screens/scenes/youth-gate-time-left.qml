// size: 1600x1000
// delay: 3500
// pref: youth_mode_enabled=bool:true
// pref: parental_password=text:3cd5fdb7ccc94379a60309e458d05a013001f77241e257f2d58265e275019f29
import Lumora

YouthModeVerificationPage {}
