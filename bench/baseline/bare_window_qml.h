#pragma once
// The bare window of the window benchmarks: the main window's size and background, a header with a title and a
// search field, a navigation column of labels and six text tiles.

inline constexpr const char* kBareWindowQml = R"(import QtQuick
Window {
    visible: true; width: 1320; height: 780; color: "#0E1014"
    Rectangle {
        width: parent.width; height: 56; color: "#0E1014"
        Text { x: 64; y: 16; text: "Brisquelle"; color: "#F3F5F7"; font.pixelSize: 20; font.bold: true }
        Rectangle {
            x: 420; y: 10; width: 480; height: 36; radius: 18; color: "#1A1D23"; border.color: "#2A2F38"
            Text { x: 16; y: 9; text: "Rechercher"; color: "#A6ADB9"; font.pixelSize: 14 }
        }
    }
    Column {
        y: 56; width: 240; spacing: 0
        Repeater {
            model: ["Accueil", "Abonnements", "Historique", "Favoris", "Recherche", "Paramètres"]
            Rectangle {
                required property string modelData
                width: 240; height: 44; color: "transparent"
                Text { x: 24; y: 12; text: parent.modelData; color: "#F3F5F7"; font.pixelSize: 14 }
            }
        }
    }
    Column {
        x: 264; y: 72; spacing: 6
        Text { text: "Accueil"; color: "#F3F5F7"; font.pixelSize: 28; font.bold: true }
        Text { text: "Vos vidéos et vos chaînes, à portée de main."; color: "#A6ADB9"; font.pixelSize: 14 }
    }
    Grid {
        x: 264; y: 160; columns: 3; spacing: 16
        Repeater {
            model: 6
            Rectangle {
                required property int index
                width: 330; height: 240; radius: 12; color: "#171A20"
                Rectangle { width: parent.width; height: 186; radius: 12; color: "#242833" }
                Text { x: 12; y: 194; text: "Vidéo " + (parent.index + 1); color: "#F3F5F7"; font.pixelSize: 14 }
                Text { x: 12; y: 216; text: "Chaîne · 1 k vues"; color: "#A6ADB9"; font.pixelSize: 12 }
            }
        }
    }
})";
