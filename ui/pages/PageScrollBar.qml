// The vertical bar of the video pages' scroll views: 14 wide, shown while the content is taller than the view.
import QtQuick
import QtQuick.Controls.Basic

ScrollBar {
    required property Flickable view

    width: 14
    policy: view.contentHeight > view.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
}
