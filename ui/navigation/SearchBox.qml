// The header search box's host slot: the query as typed and its submission.
import QtQuick

Item {
    property string text: ""
    signal submitted()

    // Gives the keyboard focus to the query field.
    function focus_field() { forceActiveFocus() }
}
