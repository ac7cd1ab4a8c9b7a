import QtQuick
import Lumora

// The round avatar. For an active VIP it glows, its ring turns, its picture pulses and a level
// badge sits at its lower right; otherwise it is a plain picture with a grey border and runs
// no animation. The animations only fade, turn and scale layers that were painted once.
Item {
    id: root

    property user user
    property real size: 80
    // Takes precedence over the user's own picture reference when not empty.
    property string avatarUrl

    signal tap

    readonly property bool isVip: user.isVipActive
    readonly property int level: user.vipLevel
    readonly property color levelColor: VipColors.getLevelColor(level)
    readonly property color gradientFirst: VipColors.getLevelGradient(level)[0]
    readonly property color gradientSecond: VipColors.getLevelGradient(level)[1]
    readonly property real discSize: isVip ? size - 8 : size

    width: size
    height: size

    onIsVipChanged: {
        // A pulse stopped half-way would leave the picture enlarged.
        if (!isVip)
            disc.scale = 1;
    }

    // 1. Glow
    VipAvatarLayer {
        id: glow
        objectName: "glow"
        visible: root.isVip
        kind: VipAvatarLayer.Glow
        diameter: root.size * 1.3
        first: AppPalette.withAlpha(root.levelColor, 0.3)
        width: implicitWidth
        height: implicitHeight
        anchors.centerIn: parent
        opacity: 0
    }

    // 2. Ring: the sweep turns; the white disc over it does not need to.
    VipAvatarLayer {
        id: ring
        objectName: "ring"
        visible: root.isVip
        kind: VipAvatarLayer.Ring
        diameter: root.size
        first: root.gradientFirst
        second: root.gradientSecond
        anchors.fill: parent
    }
    Rectangle {
        visible: root.isVip
        anchors.fill: parent
        anchors.margins: 3
        radius: width / 2
        color: "white"
        antialiasing: true
    }

    // 3. Picture disc
    Item {
        id: disc
        objectName: "pictureDisc"
        width: root.discSize
        height: root.discSize
        anchors.centerIn: parent

        Item {
            id: picture
            anchors.fill: parent
            anchors.margins: root.isVip ? 0 : 2

            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: AppPalette.avatarLoading
                antialiasing: true
                visible: avatarPicture.status === AvatarPicture.Loading
            }
            VipAvatarLayer {
                anchors.fill: parent
                kind: VipAvatarLayer.GradientDisc
                diameter: width
                first: root.isVip ? root.gradientFirst : AppPalette.avatarFirst
                second: root.isVip ? root.gradientSecond : AppPalette.avatarSecond
                visible: avatarPicture.status === AvatarPicture.Null || avatarPicture.status === AvatarPicture.Error
                MaterialIcon {
                    anchors.centerIn: parent
                    name: "person"
                    size: root.size * 0.5
                    color: root.isVip ? "white" : AppPalette.avatarSymbol
                }
            }
            AvatarPicture {
                id: avatarPicture
                objectName: "avatarPicture"
                anchors.fill: parent
                reference: root.avatarUrl.length > 0 ? root.avatarUrl : root.user.avatar
                visible: status === AvatarPicture.Ready
            }
            VipAvatarLayer {
                id: progressRing
                visible: avatarPicture.status === AvatarPicture.Loading
                anchors.centerIn: parent
                width: Math.min(36, parent.width * 0.45)
                height: width
                kind: VipAvatarLayer.ProgressRing
                diameter: width
                progress: avatarPicture.progress
                first: root.isVip ? root.gradientFirst : AppPalette.neutral
                RotationAnimator on rotation {
                    from: 0
                    to: 360
                    duration: 1000
                    loops: Animation.Infinite
                    running: progressRing.visible && avatarPicture.progress < 0
                }
            }
        }
        Rectangle {
            visible: !root.isVip
            anchors.fill: parent
            radius: width / 2
            color: "transparent"
            border.width: 2
            border.color: AppPalette.withAlpha(AppPalette.neutral, 0.3)
            antialiasing: true
        }
    }

    // 4. Badge
    Item {
        objectName: "badge"
        visible: root.isVip
        width: root.size * 0.3
        height: width
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        VipAvatarLayer {
            anchors.centerIn: parent
            width: implicitWidth
            height: implicitHeight
            kind: VipAvatarLayer.Badge
            diameter: parent.width
            first: root.gradientFirst
            second: root.gradientSecond
            shadow: AppPalette.withAlpha(root.levelColor, 0.5)
        }
        Text {
            objectName: "badgeText"
            anchors.centerIn: parent
            text: VipColors.badgeText(root.level)
            color: "white"
            font.bold: true
            font.pixelSize: Math.max(1, root.size * 0.12)
            font.family: AppTheme.fontFamily
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tap()
    }

    // rotation: 8 s a turn, linear, starting again from 0
    RotationAnimator {
        objectName: "rotationAnimation"
        target: ring
        from: 0
        to: 360
        duration: 8000
        loops: Animation.Infinite
        running: root.isVip
    }
    // pulse: 1.0 to 1.1 in 2 s and back, ease-in-out
    SequentialAnimation {
        objectName: "pulseAnimation"
        loops: Animation.Infinite
        running: root.isVip
        ScaleAnimator {
            target: disc
            from: 1.0
            to: 1.1
            duration: 2000
            easing.type: Easing.BezierSpline
            easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
        }
        ScaleAnimator {
            target: disc
            from: 1.1
            to: 1.0
            duration: 2000
            easing.type: Easing.BezierSpline
            easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
        }
    }
    // glow: 0 to 1 in 1.5 s and back, ease-in-out
    SequentialAnimation {
        objectName: "glowAnimation"
        loops: Animation.Infinite
        running: root.isVip
        OpacityAnimator {
            target: glow
            from: 0
            to: 1
            duration: 1500
            easing.type: Easing.BezierSpline
            easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
        }
        OpacityAnimator {
            target: glow
            from: 1
            to: 0
            duration: 1500
            easing.type: Easing.BezierSpline
            easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
        }
    }
}
