# HMI controls: the demo renders a panel of LED displays, lamps and a knob.
DEMOS += hmidemo
