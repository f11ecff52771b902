// The player's clock text and the time label built on it.
pragma ComponentBehavior: Bound
import QtQuick
import QtTest
import Brisquelle

Item {
    id: stage
    width: 1280
    height: 120

TestCase {
    id: test_case
    name: "PlayerClock"
    when: windowShown

    ClockTime { id: clock }

    Component {
        id: time_label
        PlayerTimeLabel {}
    }

    function test_format_data() {
        return [
            { tag: "zero", seconds: 0, text: "0:00" },
            { tag: "just under a minute", seconds: 59.9, text: "0:59" },
            { tag: "never rounded up", seconds: 59.99, text: "0:59" },
            { tag: "a minute", seconds: 60, text: "1:00" },
            { tag: "minutes unpadded", seconds: 599, text: "9:59" },
            { tag: "last M:SS", seconds: 3599, text: "59:59" },
            { tag: "an hour", seconds: 3600, text: "1:00:00" },
            { tag: "fraction dropped", seconds: 3661.5, text: "1:01:01" },
            { tag: "ten hours", seconds: 36000, text: "10:00:00" },
            { tag: "no days", seconds: 90000, text: "25:00:00" },
            // The floor is the 32-bit one: this double is 60 once stored as the player's float.
            { tag: "32-bit floor", seconds: 59.999999999, text: "1:00" },
            { tag: "negative", seconds: -5, text: "0:00" },
            { tag: "negative zero", seconds: -0.0, text: "0:00" },
            { tag: "NaN", seconds: NaN, text: "0:00" },
            { tag: "infinity", seconds: Infinity, text: "0:00" },
            { tag: "minus infinity", seconds: -Infinity, text: "0:00" },
            { tag: "beyond a float", seconds: 1e39, text: "0:00" },
        ]
    }
    function test_format(data) {
        compare(clock.format_clock_time(data.seconds), data.text)
    }

    function test_time_label_data() {
        return [
            { tag: "under an hour of an hour", width: 1280, position: 65.4, duration: 3600, text: "1:05 / 1:00:00", box: 850 },
            { tag: "long stream", width: 1280, position: 754, duration: 3900, text: "12:34 / 1:05:00", box: 850 },
            { tag: "both past a minute", width: 852, position: 75.9, duration: 3725, text: "1:15 / 1:02:05", box: 422 },
            { tag: "unknown duration", width: 852, position: 0, duration: 0, text: "0:00 / 0:00", box: 422 },
            { tag: "bad position", width: 852, position: NaN, duration: 20, text: "0:00 / 0:20", box: 422 },
            { tag: "narrowest", width: 430, position: 5, duration: 20, text: "0:05 / 0:20", box: 1 },
            { tag: "too narrow", width: 300, position: 5, duration: 20, text: "0:05 / 0:20", box: 1 },
        ]
    }
    function test_time_label(data) {
        const label = createTemporaryObject(time_label, stage,
            { player_width: data.width, position: data.position, duration: data.duration })
        compare(label.text, data.text)
        compare(Qt.rect(label.x, label.y, label.width, label.height), Qt.rect(206, 20, data.box, 40))
        compare(label.truncated, data.box === 1)
        compare(label.textFormat, Text.PlainText)
    }
}
}
