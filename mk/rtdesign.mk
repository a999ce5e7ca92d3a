# Run-time designer and inspector: nothing beyond the platform's own packages.
DEMOS += designdemo inspectordemo inspectoritemsdemo storeeditordemo
