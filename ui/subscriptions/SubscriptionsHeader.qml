// The page header: the title "Abonnements" taking what the two buttons leave, then "Actualiser" (136, with
// its icon) and "Gérer"/"Terminé" (96), 8 apart. While a refresh or a live check runs the refresh button reads
// "Actualisation…" and is disabled; it also needs at least one followed channel.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle
import Brisquelle.Core

Item {
    id: header

    required property bool busy
    required property bool has_channels
    required property bool managing
    signal refresh()
    signal manage_toggled()

    readonly property real title_width: Math.max(0, width - 248)
    readonly property string refresh_icon: Icons.stroke(2,
        "M20 11a8 8 0 0 0-14.500-3.500L4 9.500V4.500M4 13a8 8 0 0 0 14.500 3.500l1.500-2v5")

    height: 36

    Text {
        objectName: "subscriptions_title"
        width: header.title_width
        height: 36
        text: PageCaptions.text(Page.Subscriptions)
        textFormat: Text.PlainText
        font.pixelSize: 22
        font.weight: 600
        color: "#F3F5F7"
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Button {
        objectName: "subscriptions_refresh"
        x: header.title_width + 8
        width: 136
        height: 36
        icon: header.refresh_icon
        text: header.busy ? "Actualisation…" : "Actualiser"
        enabled: !header.busy && header.has_channels
        onClicked: header.refresh()
    }
    Button {
        objectName: "subscriptions_manage"
        x: header.title_width + 152
        width: 96
        height: 36
        text: header.managing ? "Terminé" : "Gérer"
        onClicked: header.manage_toggled()
    }
}
