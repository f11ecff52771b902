// The room under the last row of a page view's cells; the view sets its height. It is a file of its own because
// Qt 6.4 does not make a view's footer from an inline component of a bound file.
pragma ComponentBehavior: Bound
import QtQuick

Item {}
