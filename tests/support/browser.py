"""What the browser tests share: the Chromium they run and zchart-svg's pens."""

import shutil

# zchart-svg's pen colours, pens 1 to 8.
PEN_COLOURS = {1: (0, 0, 0), 2: (0xA5, 0x35, 0), 3: (0, 0xA4, 0x6E), 4: (0x07, 0x67, 0xC2),
               5: (0x4D, 0x99, 0xC3), 6: (0xA9, 0x7C, 0x92), 7: (0xBE, 0x86, 0), 8: (0x84, 0x97, 0x44)}


def chromium_command():
    """Debian's Chromium under either of its names, or None."""
    for name in ("chromium", "chromium-browser"):
        found = shutil.which(name)
        if found:
            return found
    return None
