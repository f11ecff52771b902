/*
 * Hands out one process-wide logo map, built on first call.
 */
#include "core/rows/channel_logos.h"

namespace brisquelle {

ChannelLogoImages& channel_logo_images() {
    static ChannelLogoImages images;
    return images;
}

}  // namespace brisquelle
