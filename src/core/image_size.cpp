#include "core/image_size.h"

#include <algorithm>
#include <cmath>
#include <limits>

QSize imagePixelSize(QSizeF logical, qreal ratio) {
    const auto side = [ratio](qreal length) {
        const qreal scaled = std::ceil(length * ratio);
        return scaled > 0 ? static_cast<int>(std::min<qreal>(scaled, std::numeric_limits<int>::max())) : 0;
    };
    return {side(logical.width()), side(logical.height())};
}

qreal cappedPixelRatio(QSizeF logical, qreal wanted, int maxSide, qint64 maxPixels) {
    if (!(wanted > 0) || !std::isfinite(wanted)) {
        return 0;
    }
    const qreal width = logical.width();
    const qreal height = logical.height();
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height)) {
        return wanted;
    }
    const auto fits = [&](qreal ratio) {
        const qreal w = std::ceil(width * ratio);
        const qreal h = std::ceil(height * ratio);
        return w <= maxSide && h <= maxSide && w * h <= static_cast<qreal>(maxPixels);
    };
    if (fits(wanted)) {
        return wanted;
    }
    // The bound from the continuous sizes is where the answer lies; rounding the sides up can
    // push it just over, so the exact edge is found by halving between a ratio that fits (0
    // always does) and one that does not.
    qreal high = std::min({wanted, maxSide / width, maxSide / height,
                           std::sqrt(static_cast<qreal>(std::max<qint64>(maxPixels, 0)) / (width * height))});
    qreal low = 0;
    if (fits(high)) {
        return high;
    }
    for (int i = 0; i < 80 && low < high; ++i) {
        const qreal middle = low + (high - low) / 2;
        if (middle <= low || middle >= high) {
            break;
        }
        if (fits(middle)) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return low;
}
