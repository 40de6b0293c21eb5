import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillory

ApplicationWindow {
    id: window

    width: 1040
    height: 780
    minimumWidth: 560
    minimumHeight: 480
    visible: true
    title: "Quillory"

    // The window follows the live theme, which fades between themes; the stock controls follow too.
    color: Theme.pageBackground
    font: Theme.bodyMedium
    Material.theme: Theme.isDark ? Material.Dark : Material.Light
    Material.primary: Theme.primary
    Material.accent: Theme.primary
    Material.background: Theme.pageBackground
    Material.foreground: Theme.onSurface

    // Busy indicators redraw less often where the processor draws the window.
    Component.onCompleted: FramePace.watch(window)

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The update banner, above every page; it pushes them down while it shows.
        Item {
            id: bannerSlot
            objectName: "bannerSlot"
            Layout.fillWidth: true
            implicitHeight: childrenRect.height

            UpdateBanner {
                width: parent.width
            }
        }

        StackView {
            id: pages
            objectName: "pages"
            Layout.fillWidth: true
            Layout.fillHeight: true
            initialItem: HomeScreen {}
        }
    }

    // Above every page, so that a notice outlives the page that raised it.
    NoticeArea {
        objectName: "noticeArea"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        z: 1
    }
}
