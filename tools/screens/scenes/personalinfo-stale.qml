// size: 1600x1000
// delay: 4000
// pref: user_data=text:{"id":44,"username":"xinghe","nickname":"星河旅人","phone":"13800138000","isVip":true,"vipLevel":3,"vipExpiry":"2030-01-01T00:00:00+08:00"}
import QtQuick
import Lumora

PersonalInfoPage {}
