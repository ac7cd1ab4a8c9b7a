// size: 1600x1000
// delay: 4500
// pref: user_data=text:{"id":42,"username":"player2","nickname":"等级2会员","phone":"13912345678","bio":"喜欢策略和角色扮演游戏，周末常和朋友一起组队。最近在玩一款开放世界的冒险游戏，探索地图上的每一个角落，收集所有的宝箱和隐藏任务。","isVip":true,"vipLevel":2}
import QtQuick
import Lumora

PersonalInfoPage {
    id: page
    Timer {
        interval: 2000
        running: true
        onTriggered: page.showEditBio()
    }
}
