// The tile of the video grids: a 16:9 thumbnail and, under it, the channel disc, the title on up to two lines,
// the channel name, a caption line (date or resume label in mint, else the views) and a more button.
import QtQuick
import Brisquelle

FocusScope {
    id: card

    // A model row object (title, channel, views, initial, avatarColor, hasLogo, logo, favorite, …).
    property var video: null
    property string date_text: ""
    property string resume_text: ""
    property bool is_new: false
    property bool disabled: false
    signal clicked()
    signal channel_clicked()
    signal favorite_clicked()
    signal more(point at)

    readonly property real thumbnail_height: width * 9 / 16
    readonly property string title: text_of("title")
    readonly property string channel: text_of("channel")
    readonly property bool accented: date_text !== "" || resume_text !== ""
    readonly property string caption: date_text !== "" ? date_text : resume_text !== "" ? resume_text
        : text_of("views")
    // Set while the pointer is anywhere over the card, its disc, heart and more button included.
    readonly property bool hovered: hover.hovered

    function text_of(role: string): string {
        return card.video && card.video[role] !== undefined ? String(card.video[role]) : ""
    }
    // Enter, Return and Space by key code; a held key activates once.
    function activate_by_key(event: KeyEvent) {
        if (card.disabled || (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter
                              && event.key !== Qt.Key_Space)) {
            event.accepted = false
            return
        }
        event.accepted = true
        if (!event.isAutoRepeat) card.clicked()
    }

    height: thumbnail_height + 104
    activeFocusOnTab: true
    Keys.onPressed: event => card.activate_by_key(event)
    Accessible.role: Accessible.Button
    Accessible.name: card.title + " — " + card.channel
    Accessible.onPressAction: if (!card.disabled) card.clicked()

    HoverHandler { id: hover }
    MouseArea {
        anchors.fill: parent
        enabled: !card.disabled
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            card.forceActiveFocus()
            card.clicked()
        }
    }
    VideoThumbnail {
        objectName: "card_thumbnail"
        width: card.width
        height: card.thumbnail_height
        item: card.video
        highlighted: card.hovered || card.activeFocus
        is_new: card.is_new
        show_favorite: card.hovered || Boolean(card.video && card.video.favorite)
        onFavorite_clicked: card.favorite_clicked()
    }
    Avatar {
        objectName: "card_avatar"
        y: card.thumbnail_height + 12
        width: 36
        height: 36
        color: card.video ? card.video.avatarColor : "#21252D"
        initial: card.text_of("initial")
        has_logo: card.video ? Boolean(card.video.hasLogo) : false
        logo: card.video ? card.video.logo : undefined

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: card.channel_clicked()
        }
    }
    Text {
        objectName: "card_title"
        x: 48
        y: card.thumbnail_height + 12
        width: card.width - 76
        height: 42
        text: card.title
        textFormat: Text.PlainText
        font.pixelSize: 15
        font.weight: 600
        color: "#F3F5F7"
        wrapMode: Text.WordWrap
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: card.title
    }
    Text {
        objectName: "card_channel"
        x: 48
        y: card.thumbnail_height + 56
        width: Math.max(card.width - 56, 1)
        height: 20
        text: card.channel
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: "#A6ADB9"
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: card.channel
    }
    Text {
        objectName: "card_caption"
        x: 48
        y: card.thumbnail_height + 76
        width: Math.max(card.width - 56, 1)
        height: 20
        text: card.caption
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: card.accented ? "#55DEC5" : "#A6ADB9"
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: card.caption
    }
    IconButton {
        objectName: "card_more"
        x: card.width - 28
        y: card.thumbnail_height + 8
        width: 28
        height: 28
        icon: Icons.more_dots
        icon_size: 18
        accessible_label: "Actions pour " + card.title
        onClicked: {
            const corner = mapToItem(null, 0, 0)
            card.more(Qt.point(corner.x, corner.y + 28))
        }
    }
}
