import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillory

// A page with a title bar and a back control, on top of the home page.
Page {
    id: page

    default property alias content: body.data

    background: Rectangle { color: Theme.pageBackground }

    header: ToolBar {
        Material.background: Theme.appBarBackground
        Material.foreground: Theme.appBarForeground
        Material.elevation: Theme.appBarElevation

        RowLayout {
            anchors.fill: parent
            spacing: 4
            AppIconButton {
                objectName: "backButton"
                icon.name: "arrow_back"
                tooltip: "Back"
                iconColor: Theme.appBarForeground
                onClicked: page.StackView.view.pop()
            }
            Label {
                Layout.fillWidth: true
                text: page.title
                font: Theme.titleLarge
                color: Theme.appBarForeground
                elide: Text.ElideRight
            }
        }
    }

    Item {
        id: body
        anchors.fill: parent
    }
}
