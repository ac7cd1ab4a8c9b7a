// size: 1600x1560
// delay: 2500
// pref: youth_mode_enabled=bool:true
// pref: parental_password=text:3cd5fdb7ccc94379a60309e458d05a013001f77241e257f2d58265e275019f29
// pref: daily_time_limit=int:180
// pref: allowed_categories=list:casual,puzzle,education,sports
import Lumora

YouthModeSettingsPage {}
