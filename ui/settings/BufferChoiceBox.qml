// The toolkit's combo box of the stream buffer: 15, 30 or 60 seconds, entries 0 to 2.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic

ComboBox {
    height: 36
    // The style draws the highlighted entry of the popup on the palette's light colour (the selected tint here)
    // in the highlighted-text colour, which is dark for text on the mint selection.
    palette.highlightedText: "#F3F5F7"
    model: ["Tampon cible : 15 secondes", "Tampon cible : 30 secondes", "Tampon cible : 60 secondes"]
}
