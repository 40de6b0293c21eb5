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

    Material.theme: PelmarThemeService.mode === PelmarThemeMode.Dark ? Material.Dark : Material.Light

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The update banner goes here, above every page.
        Item {
            id: bannerSlot
            objectName: "bannerSlot"
            Layout.fillWidth: true
            implicitHeight: childrenRect.height
        }

        StackView {
            id: pages
            objectName: "pages"
            Layout.fillWidth: true
            Layout.fillHeight: true
            initialItem: HomeScreen {}
        }
    }
}
