// A monochrome picture painted in one tint colour, scaled to fit its box (24 × 24 unless its user sizes it).
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

SvgPicture {
    width: 24
    height: 24
    tint: "#F3F5F7"
    Accessible.role: Accessible.Graphic
    Accessible.name: ""
}
