"""Pixels of the virtual display, read from the frame buffer Xvfb keeps in a file."""

import struct
import zlib


class Frame:
    def __init__(self, width, height, stride, pixels):
        self.width, self.height, self.stride, self.pixels = width, height, stride, pixels

    @classmethod
    def read(cls, path):
        data = open(path, "rb").read()
        fields = struct.unpack(">25I", data[:100])
        header_size, bpp, stride, ncolors = fields[0], fields[11], fields[12], fields[19]
        width, height = fields[4], fields[5]
        if bpp != 32:
            raise ValueError("expected a 32-bit frame buffer, got %d bits" % bpp)
        start = header_size + ncolors * 12
        return cls(width, height, stride, data[start:start + stride * height])

    def rgb(self, x, y):
        i = y * self.stride + x * 4
        b, g, r = self.pixels[i], self.pixels[i + 1], self.pixels[i + 2]
        return r, g, b

    def region(self, x, y, w, h):
        """The bytes of a rectangle, row after row (for comparing two frames)."""
        x, y = max(0, x), max(0, y)
        w, h = min(w, self.width - x), min(h, self.height - y)
        return [self.pixels[(y + r) * self.stride + x * 4:(y + r) * self.stride + (x + w) * 4] for r in range(h)]

    def changed_pixels(self, other, rect):
        """How many pixels of the rectangle differ between two frames."""
        count = 0
        for a, b in zip(self.region(*rect), other.region(*rect)):
            if a != b:
                count += sum(1 for i in range(0, len(a), 4) if a[i:i + 3] != b[i:i + 3])
        return count

    def save_png(self, path):
        rows = bytearray()
        for y in range(self.height):
            line = self.pixels[y * self.stride:y * self.stride + self.width * 4]
            rgb = bytearray(self.width * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
            rows.append(0)
            rows += rgb

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
                      + chunk(b"IDAT", zlib.compress(bytes(rows), 3)) + chunk(b"IEND", b""))
