// The channel row, 44 high: the avatar (its picture while the window has one, else the channel's initial), the
// channel name over its followers line, and the subscribe, favourite and copy-link buttons. The last two drop
// their captions below a 620-px column; the name block takes what the fixed parts leave.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

Item {
    id: channel_row

    property string channel: ""
    property string followers: ""
    property var avatar
    property bool has_avatar: false
    property string channel_initial: ""
    property color channel_color: "transparent"
    property bool favorite: false
    property bool channel_followed: false
    property bool follow_busy: false

    signal channel_clicked()
    signal subscribe_clicked()
    signal favorite_clicked()
    signal copy_link_clicked()

    readonly property bool narrow: width < 620
    readonly property real favourite_width: narrow ? 40 : 116
    readonly property real copy_width: narrow ? 40 : 136
    readonly property real name_width: Math.max(40, width - 40 - 118 - favourite_width - copy_width - 4 * 12)
    // Two interlocking links, open strokes.
    readonly property string chain_icon: Icons.stroke(2,
        "M10 13a5 5 0 0 0 7.500.5l3-3a5 5 0 0 0-7.100-7.100l-1.700 1.700M14 11a5 5 0 0 0-7.500-.5l-3 3a5 5 0 0 0 7.100 7.100l1.700-1.700")

    height: 44

    Avatar {
        objectName: "watch_avatar"
        y: 2
        width: 40
        height: 40
        color: channel_row.channel_color
        initial: channel_row.channel_initial
        logo: channel_row.avatar
        has_logo: channel_row.has_avatar

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: channel_row.channel_clicked()
        }
    }
    Column {
        x: 52
        y: (44 - height) / 2
        width: channel_row.name_width

        Text {
            objectName: "watch_channel_name"
            width: channel_row.name_width
            text: channel_row.channel
            textFormat: Text.PlainText
            color: "#F3F5F7"
            font.pixelSize: 15
            font.weight: 600
            elide: Text.ElideRight
            Accessible.role: Accessible.StaticText
            Accessible.name: channel_row.channel

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: channel_row.channel_clicked()
            }
        }
        Repeater {
            model: channel_row.followers !== "" ? 1 : 0
            SecondaryLine {
                objectName: "watch_followers"
                width: channel_row.name_width
                text: channel_row.followers
            }
        }
    }
    Button {
        objectName: "watch_subscribe"
        x: 52 + channel_row.name_width + 12
        y: 4
        width: 118
        height: 36
        text: channel_row.follow_busy ? "…" : channel_row.channel_followed ? "Abonné" : "S’abonner"
        primary: !channel_row.channel_followed
        enabled: !channel_row.follow_busy
        onClicked: channel_row.subscribe_clicked()
    }
    Button {
        objectName: "watch_favourite"
        x: 52 + channel_row.name_width + 142
        y: 4
        width: channel_row.favourite_width
        height: 36
        text: channel_row.narrow ? "" : channel_row.favorite ? "Favori" : "Favoris"
        icon: channel_row.favorite ? Icons.heart_filled : Icons.heart_outline
        Accessible.name: channel_row.favorite ? "Retirer des favoris" : "Ajouter aux favoris"
        onClicked: channel_row.favorite_clicked()
    }
    Button {
        objectName: "watch_copy_link"
        x: 52 + channel_row.name_width + 154 + channel_row.favourite_width
        y: 4
        width: channel_row.copy_width
        height: 36
        text: channel_row.narrow ? "" : "Copier le lien"
        icon: channel_row.chain_icon
        Accessible.name: "Copier le lien de la vidéo"
        onClicked: channel_row.copy_link_clicked()
    }
}
