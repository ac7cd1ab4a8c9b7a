// size: 1600x1000
// delay: 5000
// pref: user_data=text:{"id":43,"username":"xiaoming","nickname":"","phone":"","bio":"","isVip":false,"vipLevel":0}
import QtQuick
import Lumora

PersonalInfoPage {}
