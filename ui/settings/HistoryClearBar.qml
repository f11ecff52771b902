// The history clearing in two clicks: the first arms the button, the second asks for the clearing and disarms
// it. Only the clicks change the armed state; a new bar starts unarmed.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

Item {
    id: bar

    property bool armed: false
    signal clear_requested()

    height: 36

    Button {
        objectName: "history_clear_button"
        // Its own width at the left edge, shrunk to the bar (down to 32) when the bar is narrower.
        width: Math.max(32, Math.min(implicitWidth, bar.width))
        height: 36
        text: bar.armed ? "Confirmer la suppression" : "Effacer l’historique"
        onClicked: {
            if (bar.armed) bar.clear_requested()
            bar.armed = !bar.armed
        }
    }
}
