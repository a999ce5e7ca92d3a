# XP-style controls: the demo renders a task pane of bars with the buttons,
# check box, container and progress bar beside it.
DEMOS += xpcontrolsdemo
