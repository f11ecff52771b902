#pragma once
// The OpenGL video texture that the player surface shows on the OpenGL path (the software path uses
// `video_frame`): a texture name of the window's context and its size in physical pixels. UI thread.

#include <QMetaType>
#include <QtQml/qqmlregistration.h>

namespace brisquelle {

struct VideoTexture {
    Q_GADGET
    QML_VALUE_TYPE(videoTexture)
    Q_PROPERTY(quint32 texture MEMBER texture FINAL)
    Q_PROPERTY(int width MEMBER width FINAL)
    Q_PROPERTY(int height MEMBER height FINAL)

public:
    quint32 texture = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const VideoTexture&, const VideoTexture&) = default;
};

}  // namespace brisquelle
