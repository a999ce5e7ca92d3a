# Docking family: the demo docks tool forms into a panel and renders the form.
DEMOS += dockingdemo
