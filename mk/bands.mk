# Shell bands: the demo plays the task bar, creates a desk band through the
# COM substitute and renders the bar with the band to bandsdemo.png.
DEMOS += bandsdemo
