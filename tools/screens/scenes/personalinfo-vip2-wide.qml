// size: 1920x1080
// delay: 5000
// pref: user_data=text:{"id":42,"username":"player2","nickname":"等级2会员","phone":"13912345678","bio":"喜欢策略和角色扮演游戏。","isVip":true,"vipLevel":2,"vipExpiry":"2099-12-31T00:00:00Z"}
import QtQuick
import Lumora

PersonalInfoPage {}
