# Corvid styled controls: the demo shows labels, justified text, glyph and
# speed buttons, check boxes, progress bars, segment digits and flying text.
DEMOS += corvid2demo
