import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillory

// A page with a title bar and a back control, on top of the home page. Escape and Alt+Left go back too,
// as in a browser.
Page {
    id: page

    default property alias content: body.data

    function goBack() {
        if (page.StackView.view)
            page.StackView.view.pop()
    }

    // Whatever in the page has the focus passes these keys on when it has no use for them; a dialog that is
    // open lies above the page and keeps its own Escape.
    Keys.onPressed: event => {
        const back = (event.key === Qt.Key_Escape && event.modifiers === Qt.NoModifier)
                   || (event.key === Qt.Key_Left && event.modifiers === Qt.AltModifier)
        if (!back || page.StackView.status !== StackView.Active)
            return
        event.accepted = true
        page.goBack()
    }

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
                ringColor: Theme.appBarForeground
                onClicked: page.goBack()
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
