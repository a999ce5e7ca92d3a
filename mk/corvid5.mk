# Corvid styled grids: the demo renders one form with the string grid, the
# inspector grid, the vertical and the styled data grid and a grid header to
# corvid5demo.png.
DEMOS += corvid5demo
