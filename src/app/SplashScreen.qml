import QtQuick
import Lumora

// Fixed colours: the splash screen does not follow the theme.
Item {
    id: root
    objectName: "splashScreen"

    property SplashScreenController controller: SplashScreenController {
        onLogoAnimationRequested: logoAnimation.start()
        onTextAnimationRequested: {
            root.textShown = true;
            textAnimation.start();
        }
    }

    property real logoScale: 0.5
    property real logoRotation: 0
    property real textSlide: 1
    property real textOpacity: 0
    property bool textShown: false
    // Line spacing of the CJK face per pixel of font size (ascent and descent, the same in its
    // regular and bold cuts), rounded up. Fixed rather than measured: measuring opens both font
    // files (several MiB) before the first frame, which shows no text. The title block's height
    // only keeps the logo still when the text appears; the text lays itself out.
    readonly property real lineSpacing: 1.45

    // The diagonal gradient (top left to bottom right) is a vertical gradient turned along the
    // window's diagonal: plain geometry, no offscreen layer, so the first frame comes sooner.
    Item {
        anchors.fill: parent
        clip: true

        Rectangle {
            readonly property real diagonal: Math.sqrt(root.width * root.width + root.height * root.height)
            anchors.centerIn: parent
            width: diagonal
            height: diagonal
            rotation: -Math.atan2(root.width, root.height) * 180 / Math.PI
            gradient: Gradient {
                GradientStop {
                    position: 0
                    color: AppPalette.background
                }
                // The surface at half opacity over the background, mixed in advance: the gradient
                // covers the window opaquely, so no background rectangle or blending is needed.
                GradientStop {
                    position: 1
                    color: AppPalette.over(AppPalette.surface, 0.5, AppPalette.background)
                }
            }
        }
    }

    Column {
        anchors.centerIn: parent

        Item {
            id: logoBlock
            width: 120
            height: 120
            anchors.horizontalCenter: parent.horizontalCenter
            scale: root.logoScale
            rotation: root.logoRotation * 0.5 * 180 / Math.PI

            // The logo picture carries the block's rounded shape and its #6C5CE7 to #A29BFE
            // gradient. It is read before the first frame, so nothing stands in for it.
            StillPicture {
                objectName: "splashLogo"
                anchors.fill: parent
                source: "qrc:/qt/qml/Lumora/assets/images/logo.png"
            }
        }

        Item {
            width: 1
            height: 32
        }

        // The title and the busy ring are transparent until the text animation starts, so they
        // are built only then, each from a file of its own: the first frame needs neither the
        // CJK font's glyphs nor the ring, nor the types they are made of. Their space is kept
        // from the start so that the logo does not move when they appear.
        Loader {
            id: titleBlock
            height: root.lineSpacing * 32 + 8 + root.lineSpacing * 16
            anchors.horizontalCenter: parent.horizontalCenter
            active: root.textShown
            opacity: root.textOpacity
            source: "SplashScreenTitle.qml"

            Binding {
                target: titleBlock.item
                property: "slide"
                value: root.textSlide
            }
        }

        Item {
            width: 1
            height: 60
        }

        Loader {
            width: 40
            height: 40
            anchors.horizontalCenter: parent.horizontalCenter
            active: root.textShown
            opacity: root.textOpacity
            source: "SplashScreenRing.qml"
        }
    }

    ParallelAnimation {
        id: logoAnimation
        NumberAnimation {
            target: root
            property: "logoScale"
            from: 0.5
            to: 1
            duration: 1500
            easing.type: Easing.OutElastic
            easing.amplitude: 1
            easing.period: 0.4
        }
        NumberAnimation {
            target: root
            property: "logoRotation"
            from: 0
            to: 1
            duration: 1500
            easing.type: Easing.BezierSpline
            easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
        }
    }

    ParallelAnimation {
        id: textAnimation
        NumberAnimation {
            target: root
            property: "textSlide"
            from: 1
            to: 0
            duration: 1000
            easing.type: Easing.BezierSpline
            easing.bezierCurve: [0.175, 0.885, 0.32, 1.275, 1, 1]
        }
        NumberAnimation {
            target: root
            property: "textOpacity"
            from: 0
            to: 1
            duration: 1000
            easing.type: Easing.BezierSpline
            easing.bezierCurve: [0.42, 0, 1, 1, 1, 1]
        }
    }

    Component.onCompleted: controller.start()
}
