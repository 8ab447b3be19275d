"""How near two renderings of one frame must be: the mean absolute difference per channel at most 3 of 255,
and no 16 x 16 block's mean difference above 24. Two rasterisers drawing the same frame differ only at
edges, which these bounds allow and a wrong texture, matrix or blend does not pass."""

MEAN_LIMIT = 3.0
BLOCK_LIMIT = 24.0
BLOCK = 16


def difference(expected, got):
    """None when the frames (width, height, rgb bytes) are near enough; otherwise what is wrong."""
    ew, eh, erg = expected
    gw, gh, grg = got
    if (ew, eh) != (gw, gh):
        return f"size {gw}x{gh}, expected {ew}x{eh}"
    diffs = bytes(abs(a - b) for a, b in zip(erg, grg))
    mean = sum(diffs) / len(diffs)
    worst, where = 0.0, (0, 0)
    for by in range(0, eh, BLOCK):
        for bx in range(0, ew, BLOCK):
            total = count = 0
            for y in range(by, min(by + BLOCK, eh)):
                row = diffs[(y * ew + bx) * 3:(y * ew + min(bx + BLOCK, ew)) * 3]
                total += sum(row)
                count += len(row)
            if total / count > worst:
                worst, where = total / count, (bx, by)
    if mean <= MEAN_LIMIT and worst <= BLOCK_LIMIT:
        return None
    return (f"mean difference {mean:.2f} per channel (at most {MEAN_LIMIT}), worst 16x16 block at "
            f"{where[0]},{where[1]} off by {worst:.1f} (at most {BLOCK_LIMIT})")
