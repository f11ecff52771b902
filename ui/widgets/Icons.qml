// The program's pictures as SVG documents: white line drawings in a 24 × 24 view box that Icon tints, and the
// product emblem in its own colours.
pragma Singleton
pragma ComponentBehavior: Bound
import QtQml

QtObject {
    function stroke(width: real, d: string): string {
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\"><path fill=\"none\" stroke=\"#fff\""
            + " stroke-width=\"" + width + "\" stroke-linecap=\"round\" stroke-linejoin=\"round\" d=\"" + d
            + "\"/></svg>"
    }

    readonly property string menu: stroke(2, "M4 7h16M4 12h16M4 17h16")
    readonly property string magnifier: stroke(2, "M10.5 4a6.5 6.5 0 1 1 0 13 6.5 6.5 0 0 1 0-13zM20 20l-4.8-4.8")
    readonly property string bell: stroke(1.8, "M6 16.500V11a6 6 0 0 1 12 0v5.500l1.500 2h-15zM10 20.500a2.200 2.200 0 0 0 4 0")
    readonly property string gear: stroke(1.7, "M12 8.800a3.200 3.200 0 1 0 0 6.400 3.200 3.200 0 0 0 0-6.400zM19 12c0-.5 0-.9-.1-1.300l2-1.600-2-3.400-2.400 1a7 7 0 0 0-2.200-1.300L14 2.800h-4l-.4 2.600a7 7 0 0 0-2.200 1.300l-2.400-1-2 3.400 2 1.600A7 7 0 0 0 5 12c0 .5 0 .9.1 1.300l-2 1.600 2 3.400 2.400-1a7 7 0 0 0 2.200 1.300l.4 2.600h4l.4-2.600a7 7 0 0 0 2.200-1.300l2.400 1 2-3.400-2-1.600c.1-.4.1-.8.1-1.300z")
    readonly property string spinner: stroke(2.6, "M12 3a9 9 0 1 0 9 9")
    // The more buttons' vertical ellipsis and the favourite hearts.
    readonly property string more_dots: "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\"><path fill=\"#fff\""
        + " d=\"M12 5.500a1.700 1.700 0 1 0 0-3.400 1.700 1.700 0 0 0 0 3.400zM12 13.700a1.700 1.700 0 1 0 0-3.400 1.700 1.700 0 0 0"
        + " 0 3.400zM12 21.900a1.700 1.700 0 1 0 0-3.400 1.700 1.700 0 0 0 0 3.400z\"/></svg>"
    readonly property string heart_filled: "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\"><path fill=\"#fff\""
        + " d=\"M12 21s-8.500-5.400-8.500-11.300A4.900 4.900 0 0 1 12 6.600a4.900 4.900 0 0 1 8.500 3.100C20.500 15.600 12 21 12 21z\"/></svg>"
    readonly property string heart_outline: stroke(1.8,
        "M12 20s-8-5.100-8-10.500A4.500 4.500 0 0 1 12 6.700a4.500 4.500 0 0 1 8 2.800C20 14.900 12 20 12 20z")

    readonly property string emblem: "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 64 64\"><defs>"
        + "<linearGradient id=\"g\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\"><stop offset=\"0\" stop-color=\"#7bf0d9\"/>"
        + "<stop offset=\"1\" stop-color=\"#22a892\"/></linearGradient></defs>"
        + "<path fill=\"url(#g)\" d=\"M32 4a28 28 0 1 1-19.800 47.800c-1.500-1.500-.4-4 1.700-4h8.300c9.300 6 21.800-.5 21.800-11.800V24c0-7.700-6.300-14-14-14h-12c-2.900 0-4.100-3.700-1.700-5.300A27.900 27.900 0 0 1 32 4z\"/>"
        + "<path fill=\"url(#g)\" opacity=\"0.9\" d=\"M12 15h19a3 3 0 0 1 0 6H12a3 3 0 0 1 0-6zM7 27h15a3 3 0 0 1 0 6H7a3 3 0 0 1 0-6zM11 39h9a3 3 0 0 1 0 6h-9a3 3 0 0 1 0-6z\"/>"
        + "<path fill=\"#06231f\" d=\"M30 22.600v16.800a1.500 1.500 0 0 0 2.300 1.300l13.400-8.400a1.500 1.500 0 0 0 0-2.600l-13.400-8.400a1.500 1.500 0 0 0-2.300 1.300z\"/></svg>"
}
