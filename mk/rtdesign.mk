# Run-time designer and inspector: no packages beyond the platform's.
