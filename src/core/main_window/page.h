#pragma once
// The window's pages, one enumeration for the core and QML (`Page.History`), and their French captions: the page
// a caption names is never compared as text, so a misspelt page does not build.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace brisquelle {

// The namespace carries the enumeration's meta-object; QML names it `Page`. Types of the window's interface write
// it qualified (brisquelle::window_page::Page), as the QML type information names it.
namespace window_page {
Q_NAMESPACE
QML_NAMED_ELEMENT(Page)

// Watch: the watch page shown again from the settings. ChannelVideos: the videos of the followed channels, or of
// one of them.
enum class Page { Home, Subscriptions, Search, History, Favorites, ChannelVideos, Watch, Settings };
Q_ENUM_NS(Page)

}  // namespace window_page

using window_page::Page;

// The page's caption: its navigation label, heading and accessible name, and its name in trace lines.
QString page_caption(Page page);

// `page_caption` for QML: `PageCaptions.text(Page.History)`. No state; one per QML engine.
class PageCaptions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE static QString text(brisquelle::window_page::Page page) { return page_caption(page); }
};

}  // namespace brisquelle
