# Brenn graphics: the demo runs one picture through a row of effects.
DEMOS += brenndemo
# The resampler benchmark compares against ImageMagick's resize.
BENCH_PACKAGES += imagemagick
