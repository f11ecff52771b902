pragma ComponentBehavior: Bound
// The mint circle on the end of the seek bar's fill.
import QtQuick

Rectangle {
    width: 14
    height: 14
    radius: 7
    color: "#55DEC5"
}
