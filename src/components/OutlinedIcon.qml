import QtQuick
import QtQuick.Shapes
import Lumora

// A symbol in the outlined style. The bundled icon font has only the filled form of a few
// symbols (home, category, game controller); those are drawn here from their 24-unit outlines,
// every other name falls through to the font, whose "_border"/"_outline" names are already
// outlined.
Item {
    id: icon

    property string name
    property real size: 24
    property color color: "white"

    readonly property var outlines: ({
            "home": "M12 5.69l5 4.5V18h-2v-6H9v6H7v-7.81l5-4.5M12 3L2 12h3v8h6v-6h2v6h6v-8h3L12 3z",
            "category": "M12 2l-5.5 9h11L12 2zm0 3.84L13.93 9h-3.87L12 5.84zM17.5 13c-2.49 0-4.5 2.01-4.5 4.5s2.01 4.5 4.5 4.5 4.5-2.01 4.5-4.5-2.01-4.5-4.5-4.5zm0 7c-1.38 0-2.5-1.12-2.5-2.5s1.12-2.5 2.5-2.5 2.5 1.12 2.5 2.5-1.12 2.5-2.5 2.5zM3 21.5h8v-8H3v8zm2-6h4v4H5v-4z",
            "videogame_asset": "M21 6H3c-1.1 0-2 .9-2 2v8c0 1.1.9 2 2 2h18c1.1 0 2-.9 2-2V8c0-1.1-.9-2-2-2zm0 10H3V8h18v8zM6 15h2v-2h2v-2H8V9H6v2H4v2h2v2zm8.5-3a1.5 1.5 0 1 0 0 3 1.5 1.5 0 1 0 0-3zm4-3a1.5 1.5 0 1 0 0 3 1.5 1.5 0 1 0 0-3z"
        })
    readonly property string outline: outlines[name] ?? ""

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size

    // Drawn at four samples, at the icon's own size, so that the thin strokes keep smooth edges.
    Item {
        anchors.fill: parent
        visible: icon.outline.length > 0
        layer.enabled: visible
        layer.samples: 4
        layer.smooth: true

        Shape {
            width: 24
            height: 24
            scale: icon.size / 24
            transformOrigin: Item.TopLeft

            ShapePath {
                strokeWidth: -1
                fillColor: icon.color
                fillRule: ShapePath.WindingFill
                PathSvg {
                    path: icon.outline
                }
            }
        }
    }

    MaterialIcon {
        visible: icon.outline.length === 0
        anchors.centerIn: parent
        name: icon.name
        size: icon.size
        color: icon.color
    }
}
