// A part of the window made from its file the first time it is wanted and kept afterwards, like LazyPart. Only
// the file's address is named here, so that nothing of the part (its types and what they import) is loaded
// before it is wanted.
pragma ComponentBehavior: Bound
import QtQuick

Item {
    id: host

    required property bool wanted
    // Relative to the file that sets it.
    required property url source
    // The part's properties, each as a function bound once the part is made; its required ones among them.
    required property var bindings
    // The part's signals and their handlers.
    property var handlers: ({})
    // The part once made (untyped: its type is loaded with it).
    property var item: null

    function make() {
        if (host.item !== null || !host.wanted) return
        const initial = {}
        for (const name in host.bindings) initial[name] = host.bindings[name]()
        const component = Qt.createComponent(host.source)
        const part = component.createObject(host, initial)
        if (part === null) {
            console.warn(component.errorString())
            return
        }
        for (const name in host.bindings) part[name] = Qt.binding(host.bindings[name])
        for (const name in host.handlers) part[name].connect(host.handlers[name])
        host.item = part
    }
    onWantedChanged: host.make()
    Component.onCompleted: host.make()
}
