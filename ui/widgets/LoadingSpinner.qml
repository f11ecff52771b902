// The static loading ring (three quarters, open at the upper right) in mint.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

Icon {
    width: 32
    height: 32
    svg: Icons.spinner
    tint: "#55DEC5"
}
