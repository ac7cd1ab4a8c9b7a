pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Lumora

// Notification switches, held by this screen alone.
Page {
    id: page
    objectName: "notificationSettingsPage"

    property NotificationSettingsController controller: NotificationSettingsController {}

    background: Rectangle {
        color: "#0D1421"
    }

    header: ToolBar {
        height: 60
        background: Rectangle {
            color: "#1E2746"
        }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 8
            spacing: 8
            ToolButton {
                objectName: "backButton"
                contentItem: MaterialIcon {
                    name: "arrow_back"
                    color: "white"
                }
                onClicked: Navigation.pop(undefined)
            }
            Label {
                Layout.fillWidth: true
                text: "通知设置"
                color: "white"
                font.pixelSize: 20
                font.weight: Font.DemiBold
            }
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(720, flick.width - 48)
            x: (flick.width - width) / 2
            y: 16
            spacing: 0

            Repeater {
                model: page.controller.sections
                delegate: ColumnLayout {
                    id: section
                    required property int index
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 10

                    Label {
                        Layout.topMargin: section.index === 0 ? 8 : 24
                        Layout.leftMargin: 4
                        text: section.modelData.title
                        color: "#A29BFE"
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.preferredHeight: rows.implicitHeight
                        radius: 16
                        color: "#1E2746"

                        ColumnLayout {
                            id: rows
                            anchors.left: parent.left
                            anchors.right: parent.right
                            spacing: 0
                            Repeater {
                                model: section.modelData.count
                                delegate: Item {
                                    id: row
                                    required property int index
                                    readonly property int switchIndex: section.modelData.first + index
                                    readonly property var texts: page.controller.switches[switchIndex]
                                    Layout.fillWidth: true
                                    Layout.preferredHeight: 76

                                    Rectangle {
                                        anchors.left: parent.left
                                        anchors.right: parent.right
                                        anchors.leftMargin: 20
                                        anchors.rightMargin: 20
                                        anchors.bottom: parent.bottom
                                        height: 1
                                        color: "#2D3651"
                                        visible: row.index < section.modelData.count - 1
                                    }
                                    RowLayout {
                                        anchors.fill: parent
                                        anchors.leftMargin: 20
                                        anchors.rightMargin: 12
                                        spacing: 12
                                        ColumnLayout {
                                            Layout.fillWidth: true
                                            spacing: 4
                                            Label {
                                                text: row.texts.title
                                                color: "white"
                                                font.pixelSize: 16
                                                font.weight: Font.Medium
                                            }
                                            Label {
                                                Layout.fillWidth: true
                                                text: row.texts.subtitle
                                                color: "#B2B9CC"
                                                font.pixelSize: 13
                                                elide: Text.ElideRight
                                            }
                                        }
                                        Switch {
                                            objectName: "switch" + row.switchIndex
                                            checked: page.controller.states[row.switchIndex]
                                            Material.accent: "#6C5CE7"
                                            onToggled: page.controller.setOn(row.switchIndex, checked)
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
