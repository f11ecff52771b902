// A round channel picture: the logo covering the disc while `has_logo`, else the initial in white on `color`.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

RoundImage {
    id: disc

    Accessible.role: disc.has_logo ? Accessible.Graphic : Accessible.StaticText
    Accessible.name: disc.has_logo ? "" : disc.initial
}
