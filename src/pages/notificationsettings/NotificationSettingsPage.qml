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
        color: AppPalette.background
    }

    header: PageHeader {
        title: "通知设置"
        color: AppPalette.surface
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
                        color: AppPalette.secondary
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.preferredHeight: rows.implicitHeight
                        radius: 16
                        color: AppPalette.surface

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
                                        color: AppPalette.raised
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
                                                color: AppPalette.muted
                                                font.pixelSize: 13
                                                elide: Text.ElideRight
                                            }
                                        }
                                        AppSwitch {
                                            objectName: "switch" + row.switchIndex
                                            checked: page.controller.states[row.switchIndex]
                                            Material.accent: AppPalette.primary
                                            Accessible.name: row.texts.title
                                            Accessible.description: row.texts.subtitle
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
