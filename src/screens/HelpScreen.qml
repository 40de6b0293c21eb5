import QtQuick
import Quillory

SimplePage {
    objectName: "helpScreen"
    title: "Help"
}
