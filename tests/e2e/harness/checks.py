"""What a journey reads off the screen."""

from .standins import TILE_RGB


def near(rgb, target, tolerance=14):
    return all(abs(a - b) <= tolerance for a, b in zip(rgb, target))


TILE_COLOURS = (TILE_RGB, (TILE_RGB[0] - 30, TILE_RGB[1] - 10, TILE_RGB[2] - 40))


def tile_coverage(frame, rect, step=16):
    """The share of sample points of a rectangle that show the stand-in's tile picture."""
    x0, y0, w, h = rect
    total = hits = 0
    for y in range(y0 + step // 2, y0 + h, step):
        for x in range(x0 + step // 2, x0 + w, step):
            total += 1
            if any(near(frame.rgb(x, y), colour) for colour in TILE_COLOURS):
                hits += 1
    return hits / max(1, total)
