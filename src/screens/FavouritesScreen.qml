import QtQuick
import Quillory

SimplePage {
    objectName: "favouritesScreen"
    title: "Favourite channels"

    // A stream's link, handed back to the home page's link box.
    signal picked(string link)
}
