// A part of the window made the first time it is wanted and kept afterwards, hidden or shown, so that it keeps
// its state and its scroll; nothing of it exists before then. (Qt 6.4's Loader cannot create a component bound
// to its file, hence the component's own createObject.)
pragma ComponentBehavior: Bound
import QtQuick

Item {
    id: host

    required property bool wanted
    required property Component part
    // The part once made.
    property Item item: null

    function make() {
        if (host.item === null && host.wanted) host.item = host.part.createObject(host) as Item
    }
    onWantedChanged: host.make()
    Component.onCompleted: host.make()
}
