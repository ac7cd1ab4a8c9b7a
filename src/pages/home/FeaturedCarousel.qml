pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Lumora

// The featured games: slides of 85 % of the width, the centred one full size and its neighbours
// scaled down, wrapping around endlessly both ways and advancing by itself every 4 s.
PathView {
    id: view
    objectName: "featuredCarousel"

    property HomePageController controller
    property EntranceClock clock
    readonly property real slideWidth: width * 0.85
    readonly property int shown: Math.min(count, 5)

    signal activated(var game)
    // Enter or Space on the carousel: the centred slide answers.
    signal activateCurrent

    // From the keyboard: one Tab stop; Left and Right turn it, Enter opens the centred game. It
    // holds still while it has the focus, so the slide being read does not move away.
    activeFocusOnTab: true
    Keys.onLeftPressed: view.decrementCurrentIndex()
    Keys.onRightPressed: view.incrementCurrentIndex()
    Keys.onReturnPressed: view.activateCurrent()
    Keys.onEnterPressed: view.activateCurrent()
    Keys.onSpacePressed: view.activateCurrent()

    // One step forward, animated as the automatic advance is.
    function advance() {
        if (count < 2 || step.running)
            return;
        step.from = offset;
        step.to = offset - 1;
        step.start();
    }

    pathItemCount: shown
    preferredHighlightBegin: 0.5
    preferredHighlightEnd: 0.5
    highlightRangeMode: PathView.StrictlyEnforceRange
    snapMode: PathView.SnapOneItem
    highlightMoveDuration: 800
    maximumFlickVelocity: 3000
    clip: true

    path: Path {
        startX: view.width / 2 - view.slideWidth * view.shown / 2
        startY: view.height / 2
        PathLine {
            x: view.width / 2 + view.slideWidth * view.shown / 2
            y: view.height / 2
        }
    }

    NumberAnimation {
        id: step
        target: view
        property: "offset"
        duration: 800
        // fast-out-slow-in
        easing.type: Easing.BezierSpline
        easing.bezierCurve: [0.4, 0, 0.2, 1, 1, 1]
    }

    Timer {
        interval: 4000
        repeat: true
        running: view.count > 1 && !view.dragging && !view.flicking && view.visible && !view.activeFocus
        onTriggered: view.advance()
    }

    delegate: Item {
        id: slide

        required property int index
        required property var game
        required property string name
        required property string description

        property bool animated: false
        readonly property real entrance: animated && view.clock ? view.clock.progress(view.clock.time, view.clock.stagger(index, 600), 600) : 1
        readonly property real distance: (x + width / 2 - view.width / 2) / view.slideWidth

        width: view.slideWidth
        height: view.height
        // Slides never overlap (each is at most its own width from the next), so the centred one
        // only has to be above its neighbours: a z that followed the distance would reorder the
        // whole scene on every frame of a move.
        z: Math.abs(distance) < 0.5 ? 1 : 0
        // A slide more than one and a half slides out lies wholly beyond the clip: left out of
        // the scene, it costs nothing to draw while the carousel turns.
        visible: Math.abs(distance) < 1.5
        scale: view.controller ? view.controller.slideScale(distance) : 1
        opacity: entrance
        Component.onCompleted: animated = view.clock ? view.clock.open : false

        Connections {
            target: view
            function onActivateCurrent() {
                if (slide.PathView.isCurrentItem)
                    view.activated(slide.game);
            }
        }

        // The face: the brand gradient at 80 %, the neighbours faded. The page under the carousel
        // is one plain colour, so the gradient and the fading are mixed into the colours here and
        // the face is opaque: most of it is then written once instead of blended over the page on
        // every frame of a move. Only its two ends, the ones with the rounded corners, are blended;
        // the middle is declared after them and hides their inner halves.
        Item {
            id: face
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            transform: Translate {
                x: (1 - slide.entrance) * 50
            }
            readonly property real radius: 16
            readonly property real fade: 1 - 0.35 * Math.min(1, Math.abs(slide.distance))
            // The face's colour at x, as the translucent gradient faded by `fade` over the page.
            function tone(x) {
                const c = Qt.tint(AppPalette.primary, AppPalette.withAlpha(AppPalette.secondary, Math.max(0, Math.min(1, x / width))));
                return Qt.tint(AppPalette.background, AppPalette.withAlpha(c, 0.8 * fade));
            }

            // Inside the edge: the carousel clips what lies outside its slides.
            FocusRing {
                target: slide.PathView.isCurrentItem ? view : null
                targetRadius: 16
                gap: -3
                z: 1
            }

            Repeater {
                model: 2
                Rectangle {
                    id: end
                    required property int index
                    x: index === 0 ? 0 : face.width - width
                    width: 2 * face.radius
                    height: face.height
                    radius: face.radius
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop {
                            position: 0
                            color: face.tone(end.index === 0 ? 0 : face.width - 2 * face.radius)
                        }
                        GradientStop {
                            position: 1
                            color: face.tone(end.index === 0 ? 2 * face.radius : face.width)
                        }
                    }
                }
            }
            Rectangle {
                x: face.radius
                width: face.width - 2 * face.radius
                height: face.height
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop {
                        position: 0
                        color: face.tone(face.radius)
                    }
                    GradientStop {
                        position: 1
                        color: face.tone(face.width - face.radius)
                    }
                }
            }

            MaterialIcon {
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 24
                name: "sports_esports"
                size: 72
                color: Qt.rgba(1, 1, 1, 0.25)
                opacity: face.fade
            }

            // The dark band that carries the texts.
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: parent.height * 0.6
                radius: 16
                opacity: face.fade
                gradient: Gradient {
                    GradientStop {
                        position: 0
                        color: "transparent"
                    }
                    GradientStop {
                        position: 1
                        color: Qt.rgba(0, 0, 0, 0.7)
                    }
                }
            }

            // The neighbours' texts fade out: the view's edge would cut them into fragments.
            Column {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 20
                spacing: 6
                opacity: Math.max(0, 1 - 2 * Math.abs(slide.distance)) * face.fade
                Label {
                    width: parent.width
                    text: slide.name
                    // Right-to-left names start at the left like every other line.
                    horizontalAlignment: Text.AlignLeft
                    color: "white"
                    font.pixelSize: 24
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Label {
                    width: parent.width
                    text: slide.description
                    horizontalAlignment: Text.AlignLeft
                    color: Qt.rgba(1, 1, 1, 0.9)
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                Accessible.role: Accessible.Button
                Accessible.name: slide.name
                Accessible.description: slide.description
                Accessible.onPressAction: view.activated(slide.game)
                onClicked: view.activated(slide.game)
            }
        }
    }
}
