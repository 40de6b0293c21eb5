import QtQuick
import QtQuick.Controls
import Quillory

Page {
    id: root
    objectName: "homeScreen"

    Label {
        anchors.centerIn: parent
        text: "Quillory"
        font.pixelSize: 22
        font.bold: true
    }
}
