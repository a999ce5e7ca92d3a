# Corvid tabs, trees, answer lists and group boxes: the demo renders one form
# of them to corvid3demo.png.
DEMOS += corvid3demo
