// A cell of the list and grid pages' views: the roles of one row of `videos`, typed, for the video widget it holds
// (which gets them from the cell). The cell that takes the focus becomes the view's current item.
pragma ComponentBehavior: Bound
import QtQuick

FocusScope {
    id: cell

    required property int index
    required property string title
    required property string channel
    required property string initial
    required property string duration
    required property string views
    required property string details
    required property var thumbnail  // QImage
    required property var logo  // QImage, null without a logo
    required property bool hasLogo
    required property real progress
    required property color avatarColor
    required property bool favorite
    required property bool live

    signal clicked()
    signal channel_clicked()
    signal favorite_clicked()
    signal more(point at)

    onActiveFocusChanged: if (activeFocus) GridView.view.currentIndex = index
}
