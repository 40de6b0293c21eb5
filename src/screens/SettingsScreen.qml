import QtQuick
import Quillory

SimplePage {
    objectName: "settingsScreen"
    title: "Settings"
}
