"""A captured screen as plain RGB bytes, and the measures the end-to-end tests judge it by."""


def lit(pixel):
    """A pixel that is not black: blobs, the logo or a picture."""
    return sum(pixel) > 30


class ScreenPicture:
    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]

    def lit_share(self, x0, y0, x1, y1, step=2):
        """Share of lit pixels in a rectangle, sampled every `step` pixels."""
        total = count = 0
        for y in range(max(y0, 0), min(y1, self.height), step):
            for x in range(max(x0, 0), min(x1, self.width), step):
                total += 1
                count += lit(self.at(x, y))
        return count / total if total else 0.0

    def mean_colour(self, step=4):
        """The mean colour of the lit pixels."""
        sums, count = [0, 0, 0], 0
        for y in range(0, self.height, step):
            for x in range(0, self.width, step):
                p = self.at(x, y)
                if lit(p):
                    count += 1
                    for k in range(3):
                        sums[k] += p[k]
        return [s / count for s in sums] if count else [0, 0, 0]

    def colours(self, step=8):
        """The distinct coarse colours (each channel in 4 steps) of the lit pixels."""
        found = set()
        for y in range(0, self.height, step):
            for x in range(0, self.width, step):
                p = self.at(x, y)
                if lit(p):
                    found.add(tuple(c // 64 for c in p))
        return found
