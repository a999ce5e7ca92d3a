# Run-time designer: nothing beyond the platform's own packages.
DEMOS += designdemo
