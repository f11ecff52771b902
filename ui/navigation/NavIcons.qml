// The pictures of the navigation entries and the video menu rows: white drawings in a 24 × 24 view box, outlined
// for an entry at rest and filled for the page shown.
pragma Singleton
pragma ComponentBehavior: Bound
import QtQml
import Brisquelle

QtObject {
    function filled(d: string): string {
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\"><path fill=\"#fff\" fill-rule=\"evenodd\""
            + " d=\"" + d + "\"/></svg>"
    }

    readonly property string home: Icons.stroke(2, "M4 11l8-6.5 8 6.5V20h-5.5v-5.5h-5V20H4z")
    readonly property string home_filled: filled("M12 3.2 3 10.6V21h6.5v-6h5v6H21V10.6z")
    readonly property string subscriptions: Icons.stroke(1.8, "M6 4h12M4 7.500h16M3 11h18v10H3zM10 13.500v5l4.500-2.500z")
    readonly property string subscriptions_filled: filled("M5 3.5h14v2H5zM3 7h18v2H3zM2.5 10.5h19a1 1 0 0 1 1 1V20a1 1 0 0 1-1 1h-19a1 1 0 0 1-1-1v-8.500a1 1 0 0 1 1-1zm7 2.5v6l5.500-3z")
    readonly property string search: Icons.magnifier
    readonly property string history: Icons.stroke(1.9, "M4 12a8 8 0 1 0 2.600-5.900L4 8.500M4 4v4.500h4.500M12 7.500V12l3.200 2")
    readonly property string favorites: Icons.stroke(1.8, "M12 20s-8-5.100-8-10.500A4.500 4.500 0 0 1 12 6.700a4.500 4.500 0 0 1 8 2.800C20 14.900 12 20 12 20z")
    readonly property string favorites_filled: filled("M12 21s-8.500-5.400-8.500-11.300A4.900 4.900 0 0 1 12 6.600a4.900 4.900 0 0 1 8.500 3.100C20.500 15.600 12 21 12 21z")
    readonly property string settings: Icons.gear
    readonly property string person: Icons.stroke(1.9, "M12 12a4 4 0 1 0 0-8 4 4 0 0 0 0 8zM4.500 20.500a7.500 7.500 0 0 1 15 0")
    readonly property string link: Icons.stroke(2, "M10 14a4 4 0 0 0 5.700 0l3-3a4 4 0 0 0-5.700-5.700l-1 1M14 10a4 4 0 0 0-5.700 0l-3 3A4 4 0 0 0 11 18.700l1-1")
    readonly property string cross: Icons.stroke(2, "M6 6l12 12M18 6L6 18")
}
