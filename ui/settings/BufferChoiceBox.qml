// The toolkit's combo box of the stream buffer: 15, 30 or 60 seconds, entries 0 to 2.
import QtQuick
import QtQuick.Controls.Basic

ComboBox {
    height: 36
    model: ["Tampon cible : 15 secondes", "Tampon cible : 30 secondes", "Tampon cible : 60 secondes"]
}
