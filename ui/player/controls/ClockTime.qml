pragma ComponentBehavior: Bound
// The player's clock text: whole seconds as M:SS, or as H:MM:SS from one hour on (hours are never carried into
// days). One instance per user; it keeps no state.
import QtQml

QtObject {
    // The whole seconds the text shows. The player's times are 32-bit floats: the floor is taken on that value.
    // Negative, NaN and infinite counts read as 0.
    function whole_seconds(seconds: real): real {
        const single = Math.fround(seconds)
        return single > 0 && isFinite(single) ? Math.floor(single) : 0
    }
    function format_clock_time(seconds: real): string {
        const t = whole_seconds(seconds)
        const hours = Math.floor(t / 3600)
        const minutes = Math.floor((t % 3600) / 60)
        const secs = t % 60
        const two = n => (n < 10 ? "0" : "") + n
        return hours > 0 ? hours + ":" + two(minutes) + ":" + two(secs) : minutes + ":" + two(secs)
    }
}
