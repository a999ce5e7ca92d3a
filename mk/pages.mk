# Page list and navigation pane family: the demo shows a navigation pane in each theme.
DEMOS += pagesdemo
