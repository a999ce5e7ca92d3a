# Corvid caption painter, hints, hole shapes, shade and shadow, ruler, wizard
# header and help panel: the demo renders one form of them to corvid4demo.png.
# Window regions shape real windows through the X Shape extension.
PACKAGES += libxext-dev
DEMOS += corvid4demo
